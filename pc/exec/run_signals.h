// Ending signals during a crash-call run. SIGINT, SIGTERM and SIGHUP must not
// end the program in the middle of a step: the day's log is set aside and
// only an orderly end (dos_exit, whose exit hooks put it back) may follow.
// While armed, such a signal is noted and passed on to the child program
// that runs (unless the terminal sent it to the child's group already), so
// that it ends too; the run ends at its next wait. The same signal to the
// pid or to the process group ends a run the same way.
#pragma once
#include <sys/types.h>

// From now on the ending signals are deferred (terminal or not), and every
// wait of the clock checks for them (pc_wait_check_add).
void run_signals_arm();
// Whether a run has armed them: its children are the run's own.
bool run_signals_armed();
// The child program now running (0: none): it gets the ending signal too.
void run_signals_child(pid_t pid);
// Notes `sig` as if it had come while armed (an interrupt a child took).
void run_signals_note(int sig);
// The ending signal noted, or 0.
int run_signals_pending();
// The run is to end with `code` at its next check (a child had to be ended).
void run_signals_end(int code);
// Ends the program when an end is noted: dos_exit with 128 + the signal,
// else with the code given to run_signals_end. Every wait of the clock runs
// it once the run has armed or an end is set.
void run_signals_check();
// Tests: the signals' actions as before arming, nothing noted.
void run_signals_forget_();
