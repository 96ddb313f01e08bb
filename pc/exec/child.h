// Host child processes: started with vfork and exec (no copy of this process
// is ever made), waited for the way system() waits, without spinning.
#pragma once
#include <string>
#include <vector>

struct ChildIo {
    // -1: the child shares our standard streams; else its standard output
    // and error go to this descriptor and its input comes from /dev/null.
    int out_fd = -1;
    // Null: our environment; else the child's whole environment.
    const std::vector<std::string> *env = nullptr;
};

// The run's own end when a child had to be ended for outliving the limit.
constexpr int CHILD_LIMIT_EXIT = 11;
// How long a child has to end after its end signal before it is killed.
constexpr int CHILD_GRACE_SECONDS = 5;

// Runs `exe` with `args` (args[0] is the program name; no shell reads them)
// and waits for it. Meanwhile the terminal is handed over and SIGQUIT only
// reaches the child (here it is noted, see child_interrupt). Outside a run
// SIGINT is the child's alone as well. A child of a run (run_signals_armed)
// also
//   gets the run's ending signal (SIGINT, SIGTERM, SIGHUP), and SIGKILL when
//     it has not ended CHILD_GRACE_SECONDS after it;
//   gets SIGTERM when this process dies, and keeps the directory's lock
//     (dos_lock) while it lives;
//   is ended the same way once the run's end and the limit (child_run_ends) have passed; the
//     run then ends with CHILD_LIMIT_EXIT at its next check.
// Returns its exit code 0-255, 256 + N when signal N ended it (also when an
// ending signal of the run came before it could start), or -1 with errno set
// when it could not be started.
int child_run(const std::string &exe, const std::vector<std::string> &args, const ChildIo &io = {});

// The interrupt (SIGINT or SIGQUIT) that arrived while the last child ran,
// or 0.
int child_interrupt();

// The name the next child goes by in the lock file and in what the run says
// of it ("MDRIVER.COM"); once, for the next child_run only. Without it the
// program's file name is taken.
void child_label(const std::string &name);
// RUSHPOLL_CHILD_LIMIT: the minutes a child of the run may still run after
// the run's end (0: no limit); 10 when unset or empty; -1 when it is no
// whole number from 0 to 9999.
int child_limit_minutes();
// The run ends `end_minute` minutes after the midnight that began its first
// day (on the run's clock, pc_run_clock_ms, started now when no run clock
// runs; 1440: the coming midnight): a child of the run that still runs
// child_limit_minutes() after it is ended. Negative: no end (the default).
void child_run_ends(int end_minute);
// The child the deadline ended (its name, as child_label gave it), or "".
const std::string &child_ended_late();
