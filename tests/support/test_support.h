// Helpers shared by the test suites.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>

// A fresh temporary directory, removed with everything in it at destruction.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    std::string operator/(const std::string &name) const { return path + "/" + name; }
};

std::string read_file(const std::string &host_path);
void write_file(const std::string &host_path, const std::string &bytes);

// `part` stands somewhere in `text`.
inline bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// DOS text: every "\n" written as CR LF.
inline std::string dos_text(const std::string &s) {
    std::string out;
    for (char c : s) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Runs a command line through /bin/sh -c; returns the exit status (0-255) and
// fills `out` with standard output when given.
int run_shell(const std::string &command, std::string *out = nullptr);

// Waits until `done` holds, looking every 25 ms, for at most `seconds`
// (a bound that only ends a failing wait); whether it holds then.
bool wait_until(const std::function<bool()> &done, int seconds = 60);
// The text up to its first line end.
std::string first_line(const std::string &s);
// Process `pid` is running: there, and no zombie nobody reaps ("Z").
bool alive(const std::string &pid);

// A test that cannot run for want of a tool the suite needs (libfaketime,
// strace, dosbox, nasm, zsh, a locale, ...) is skipped:
//   if (!have_strace()) SKIP_FOR_WANT_OF_TOOL() << "strace is not installed";
// but where the tools are promised, RUSHPOLL_TESTS_REQUIRE_TOOLS=1 (make test,
// make check and .ci/run set it once scripts/need-packages.sh has installed
// them), the want is a failure.
bool tools_required();
#define SKIP_FOR_WANT_OF_TOOL()                                                                    \
    return GTEST_MESSAGE_(tools_required() ? "A tool the tests need is missing, and the tools "    \
                                             "are required (RUSHPOLL_TESTS_REQUIRE_TOOLS=1)"       \
                                           : "Skipped",                                            \
                          tools_required() ? ::testing::TestPartResult::kFatalFailure              \
                                           : ::testing::TestPartResult::kSkip)
