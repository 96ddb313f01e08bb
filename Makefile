# Drives CMake; see README for the targets.
JOBS ?= $(shell nproc)
# Most tests wait (count-downs, children, terminals): run more of them at once
# than there are cores.
TEST_JOBS ?= $(shell n=$$(nproc); echo $$((n < 6 ? 6 : n)))
BUILD := build
ASAN := build-asan
FUZZ := build-fuzz
FUZZ_SECONDS ?= 20

PREFIX ?= /usr/local
BINDIR ?= $(PREFIX)/bin
MAN1DIR ?= $(PREFIX)/share/man/man1
# The program to install; built first unless one is named (RUSHPOLL=path).
RUSHPOLL ?=

.PHONY: all check test asan demo bench fuzz format clean install uninstall

# The program needs a C++ compiler, cmake and make; the tests need more
# (scripts/need-packages.sh says what, and installs it when run as root).
# Without the tests' packages `make` builds the program alone.
all:
	sh scripts/need-packages.sh build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

test:
	sh scripts/need-packages.sh test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRP_TESTS_REQUIRED=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && RUSHPOLL_TESTS_REQUIRE_TOOLS=1 ctest -j $(TEST_JOBS) --output-on-failure

asan:
	sh scripts/need-packages.sh test
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DRP_SANITIZE=ON -DRP_TESTS_REQUIRED=ON >/dev/null
	cmake --build $(ASAN) -j $(JOBS)
	# The fault sweeps kill the program from outside at each of its calls: under
	# the sanitizers they prove nothing more, and they ran in the plain pass.
	cd $(ASAN) && RUSHPOLL_TESTS_REQUIRE_TOOLS=1 ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest -j $(TEST_JOBS) -LE sweep --output-on-failure

# scripts/need-packages.sh has installed every tool the tests use (or failed),
# so a test that would skip for want of one fails here instead
# (RUSHPOLL_TESTS_REQUIRE_TOOLS=1).
check: test asan

demo: all
	sh demo/run-demo.sh $(BUILD)

bench: all
	sh bench/run-bench.sh $(BUILD)

fuzz:
	CXX=clang++ cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRP_FUZZ=ON >/dev/null
	cmake --build $(FUZZ) -j $(JOBS)
	sh fuzz/run-fuzz.sh $(FUZZ) $(FUZZ_SECONDS)

DOCDIR ?= $(PREFIX)/share/doc/rushpoll
EXAMPLES := rushpoll.service rushpoll.timer rushpoll.cron rushpoll.logrotate dosbox-tcp.conf

# A stripped program (the build keeps its debug information), the man page,
# and under DOCDIR/examples the scheduling files (BINDIR filled in), a
# dosbox.conf and the sample board (make-board.sh lays out a copy).
install: $(if $(RUSHPOLL),,all)
	install -d $(DESTDIR)$(BINDIR) $(DESTDIR)$(MAN1DIR) $(DESTDIR)$(DOCDIR)/examples
	install -m 755 -s $(or $(RUSHPOLL),$(BUILD)/rushpoll) $(DESTDIR)$(BINDIR)/rushpoll
	install -m 644 doc/rushpoll.1 $(DESTDIR)$(MAN1DIR)/rushpoll.1
	for f in $(EXAMPLES); do \
		sed 's|@BINDIR@|$(BINDIR)|g' doc/examples/$$f >$(DESTDIR)$(DOCDIR)/examples/$$f || exit 1; \
		chmod 644 $(DESTDIR)$(DOCDIR)/examples/$$f; \
	done
	rm -rf $(DESTDIR)$(DOCDIR)/examples/board
	cp -R demo $(DESTDIR)$(DOCDIR)/examples/board
	rm -f $(DESTDIR)$(DOCDIR)/examples/board/run-demo.sh

uninstall:
	rm -f $(DESTDIR)$(BINDIR)/rushpoll $(DESTDIR)$(MAN1DIR)/rushpoll.1
	rm -rf $(DESTDIR)$(DOCDIR)/examples
	-rmdir $(DESTDIR)$(DOCDIR) 2>/dev/null

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(ASAN) $(FUZZ)
