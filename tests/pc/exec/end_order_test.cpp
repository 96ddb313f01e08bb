// The end of the program and the signals: one order, whatever order its
// parts were set up in.
#include "pc/dos/dos.h"
#include "pc/exec/run_signals.h"
#include "pc/face/face.h"
#include "pc/machine/bios.h"
#include "pc/machine/clock.h"
#include "pc/machine/host.h"

#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

namespace {

int report_step(int code) {
    std::fprintf(stderr, "report %d\n", code);
    return code;
}
int older_run_step(int code) {
    std::fprintf(stderr, "older %d\n", code);
    return code;
}
int newer_run_step(int code) {
    std::fprintf(stderr, "newer %d\n", code);
    return code == 0 ? 8 : code; // a step that could not be finished
}

// A machine whose face is a pseudo-terminal (its master left open).
void face_on_a_pty() {
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) _exit(2);
    pc_machine_init(PcAdapter::vga);
    pc_clock_real();
    face_init_on(slave, "xterm");
}

// Arms the run, puts the screen up on a pseudo-terminal, takes a SIGTERM and
// waits: ends with 128 + SIGTERM when the run kept the signal.
[[noreturn]] void arm_then_open_then_term() {
    face_on_a_pty();
    run_signals_arm();
    face_open();
    raise(SIGTERM);
    if (run_signals_pending() != SIGTERM) _exit(3);
    pc_sleep_ms(5);
    _exit(4);
}

// Arms the run, puts the screen up and blocks in a key read with no key to
// come; a SIGTERM from outside must end the run, not wait for a key. The
// signal comes again every 200 ms, so that one that lands before the read
// has begun (a busy machine) is not the only one. The alarm ends a read
// that never returns.
[[noreturn]] void arm_then_term_during_a_key_read() {
    face_on_a_pty();
    face_open();
    run_signals_arm();
    const pid_t self = getpid();
    if (fork() == 0) {
        for (int i = 0; i < 100; ++i) {
            usleep(200 * 1000);
            if (getppid() != self) break; // it has ended
            kill(self, SIGTERM);
        }
        _exit(0);
    }
    alarm(20);
    pc_host_wait_key(-1);
    _exit(4);
}

} // namespace

TEST(EndOrder, StepsRunByRankWhateverOrderTheyCameIn) {
    EXPECT_EXIT(
        {
            dos_at_end(DosEnd::report, report_step);
            dos_at_exit(older_run_step);
            dos_at_exit(newer_run_step);
            dos_at_exit(older_run_step); // once only
            dos_exit(0);
        },
        ::testing::ExitedWithCode(8), "^newer 0\nolder 8\nreport 8\n$");
}

// A run armed before the terminal's handlers are in place keeps SIGTERM for
// itself: noted, and taken at the next wait, which ends in order.
TEST(EndOrder, RunSignalsArmedBeforeTheTerminalStayTheRuns) {
    EXPECT_EXIT(arm_then_open_then_term(), ::testing::ExitedWithCode(128 + SIGTERM), "");
}

TEST(EndOrder, AnEndingSignalEndsABlockingKeyRead) {
    EXPECT_EXIT(arm_then_term_during_a_key_read(), ::testing::ExitedWithCode(128 + SIGTERM), "");
}
