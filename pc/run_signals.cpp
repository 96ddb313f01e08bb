/*
 * Keeps the first SIGINT, SIGTERM or SIGHUP in a flag and forwards signals to a child process, if
 * one is set. The handler itself does not exit; run_signals_check does that from ordinary code.
 */
#include "pc/run_signals.h"

#include "pc/dos.h"

#include <csignal>
#include <initializer_list>

namespace {

volatile sig_atomic_t g_pending = 0;
volatile sig_atomic_t g_child = 0;
bool g_armed = false;

void on_signal(int sig) {
    if (!g_pending) g_pending = sig;
    if (g_child > 0) kill(static_cast<pid_t>(g_child), sig);
}

} // namespace

void run_signals_arm() {
    if (g_armed) return;
    g_armed = true;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        // A signal the parent chose to ignore (nohup) stays ignored.
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        // No SA_RESTART: a blocking read returns EINTR, so its caller regains control.
        struct sigaction sa {};
        sa.sa_handler = on_signal;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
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

void run_signals_check() {
    // Follows the shell convention: SIGINT (2) exits with 130.
    if (g_pending) dos_exit(128 + g_pending);
}
