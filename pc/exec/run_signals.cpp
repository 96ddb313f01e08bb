/*
 * Turns an ending signal into a deferred, orderly exit. The handler only stores the first signal
 * and passes signals on to the child; run_signals_check, called from the clock's waits, later does
 * the exit in ordinary code. An end can also be asked for by code, without a signal and without
 * arming.
 */
#include "pc/exec/run_signals.h"

#include "pc/dos/dos.h"
#include "pc/face/term_signals.h"
#include "pc/machine/host.h"

#include <csignal>
#include <iterator>

namespace {

volatile sig_atomic_t g_pending = 0;
volatile sig_atomic_t g_child = 0;
bool g_armed = false;
int g_end_code = 0;
constexpr int ENDING[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_before[std::size(ENDING)];

void on_signal(int sig, siginfo_t *info, void *) {
    if (!g_pending) g_pending = sig;
    // The terminal signals its whole foreground group: the child has it.
    const bool from_terminal = info && info->si_code == SI_KERNEL;
    // The test for a positive pid matters: kill with pid 0 would signal the program's own process
    // group.
    if (g_child > 0 && !from_terminal) kill(static_cast<pid_t>(g_child), sig);
}

} // namespace

void run_signals_arm() {
    if (g_armed) return;
    g_armed = true;
    pc_wait_check_add(run_signals_check);
    for (size_t k = 0; k < std::size(ENDING); ++k) {
        const int sig = ENDING[k];
        // The run's, whenever the terminal's handlers come.
        term_signals_leave(sig);
        // The old action is stored even for a signal that is then skipped, so run_signals_forget_
        // can put back all three.
        struct sigaction &old = g_before[k];
        // A signal the parent chose to ignore (nohup) stays ignored.
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        struct sigaction sa {};
        sa.sa_sigaction = on_signal;
        sa.sa_flags = SA_SIGINFO;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
}

bool run_signals_armed() {
    return g_armed;
}

void run_signals_child(pid_t pid) {
    g_child = static_cast<sig_atomic_t>(pid);
}

void run_signals_note(int sig) {
    if (g_armed && !g_pending) g_pending = sig;
}

int run_signals_pending() {
    return g_pending;
}

void run_signals_end(int code) {
    // The first code stays, and 0 asks for no end.
    if (!g_end_code) g_end_code = code;
    pc_wait_check_add(run_signals_check);
}

void run_signals_check() {
    // A signal goes before a set code: SIGINT (2) ends the program with 130, SIGTERM (15) with
    // 143.
    if (g_pending) dos_exit(128 + g_pending);
    if (g_end_code) dos_exit(g_end_code);
}

void run_signals_forget_() {
    // g_before is filled only by arming, so nothing is put back otherwise.
    if (g_armed)
        for (size_t k = 0; k < std::size(ENDING); ++k)
            sigaction(ENDING[k], &g_before[k], nullptr);
    g_armed = false;
    g_pending = 0;
    g_child = 0;
    g_end_code = 0;
}
