// Host child processes: started with posix_spawn (no copy of this process
// is ever made), waited for the way system() waits.
#pragma once
#include <string>
#include <vector>

struct CHILD_IO {
    // -1: the child shares our standard streams; else its standard output
    // and error go to this descriptor and its input comes from /dev/null.
    int out_fd = -1;
    // Null: our environment; else the child's whole environment.
    const std::vector<std::string> *env = nullptr;
};

// Runs `exe` with `args` (args[0] is the program name; no shell reads them)
// and waits for it. Meanwhile the terminal is handed over, SIGINT and
// SIGQUIT only reach the child (here they are noted, see child_interrupt)
// and an ending signal of the run goes on to the child. Returns its exit code 0-255, 256 + N when
// signal N ended it, or -1 with errno set when it could not be started.
int child_run(const std::string &exe, const std::vector<std::string> &args,
              const CHILD_IO &io = {});

// The interrupt (SIGINT or SIGQUIT) that arrived while the last child ran,
// or 0.
int child_interrupt();
