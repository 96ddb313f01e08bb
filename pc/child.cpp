/*
 * Runs another program to its end and reports how it ended. child_run prepares the signal settings
 * and redirections, hands the terminal over, spawns the program and waits, then puts everything
 * back in one shared path, whether the spawn worked or not. An interrupt in the meantime is only
 * recorded in g_interrupt, which goes to run_signals_note afterwards and can be read through
 * child_interrupt.
 */
#include "pc/child.h"

#include "pc/face.h"
#include "pc/run_signals.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Written by the signal handler, hence the type. It keeps its value until the next child_run
// clears it.
volatile sig_atomic_t g_interrupt = 0;

void note_interrupt(int sig) {
    g_interrupt = sig;
}

// The result only borrows the strings' storage, so they must outlive it unchanged. The null at the
// end is what posix_spawn needs to find the end of the list.
std::vector<char *> c_strings(const std::vector<std::string> &strings) {
    std::vector<char *> v;
    for (const auto &s : strings)
        v.push_back(const_cast<char *>(s.c_str()));
    v.push_back(nullptr);
    return v;
}

// ok means that both objects are initialised. If the second fails, the first is released at once
// and the destructor does nothing. Copying is barred because two copies would destroy the same
// objects twice.
struct SpawnSetup {
    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    bool ok = false;
    SpawnSetup() {
        ok = posix_spawnattr_init(&attr) == 0;
        if (ok && posix_spawn_file_actions_init(&actions) != 0) {
            posix_spawnattr_destroy(&attr);
            ok = false;
        }
    }
    ~SpawnSetup() {
        if (!ok) return;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    SpawnSetup(const SpawnSetup &) = delete;
    SpawnSetup &operator=(const SpawnSetup &) = delete;
};

} // namespace

// Returns the exit status, or 256 plus the signal number if a signal ended the child: exit 3 gives
// 3, SIGKILL (9) gives 265. -1 means it could not be started or waited for.
int child_run(const std::string &exe, const std::vector<std::string> &args, const CHILD_IO &io) {
    SpawnSetup setup;
    if (!setup.ok) {
        errno = ENOMEM;
        return -1;
    }
    std::vector<char *> argv = c_strings(args);
    std::vector<char *> envp;
    if (io.env) envp = c_strings(*io.env);

    // Interrupts are the child's; we only note them (one we ignore stays
    // ignored).
    struct sigaction note {};
    note.sa_handler = note_interrupt;
    sigemptyset(&note.sa_mask);
    struct sigaction ign = note;
    ign.sa_handler = SIG_IGN;
    struct sigaction old_int {
    }, old_quit{};
    sigaction(SIGINT, nullptr, &old_int);
    sigaction(SIGQUIT, nullptr, &old_quit);
    sigaction(SIGINT, old_int.sa_handler == SIG_IGN ? &ign : &note, nullptr);
    sigaction(SIGQUIT, old_quit.sa_handler == SIG_IGN ? &ign : &note, nullptr);
    g_interrupt = 0;
    sigset_t chld, old_mask;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    sigprocmask(SIG_BLOCK, &chld, &old_mask);

    // The child gets back what we had before: our mask, and the default
    // for each interrupt we did not ignore ourselves (nohup stays nohup).
    sigset_t defaults;
    sigemptyset(&defaults);
    if (old_int.sa_handler != SIG_IGN) sigaddset(&defaults, SIGINT);
    if (old_quit.sa_handler != SIG_IGN) sigaddset(&defaults, SIGQUIT);
    // We ignore a broken pipe ourselves; a child expects the default.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&setup.attr, &defaults);
    posix_spawnattr_setsigmask(&setup.attr, &old_mask);
    posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    // With out_fd the child reads nothing and both its outputs go there; otherwise it inherits our
    // three streams.
    if (io.out_fd >= 0) {
        posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&setup.actions, io.out_fd, 1);
        posix_spawn_file_actions_adddup2(&setup.actions, io.out_fd, 2);
    }

    // Our buffered output has to go out before the child writes its own.
    std::fflush(nullptr);
    face_before_child();
    pid_t pid = -1;
    const int spawn_error = posix_spawn(&pid, exe.c_str(), &setup.actions, &setup.attr, argv.data(),
                                        io.env ? envp.data() : environ);
    int status = 0;
    bool waited = false;
    if (spawn_error == 0) {
        run_signals_child(pid);
        pid_t w;
        // The handler is installed without SA_RESTART, so an interrupt can break off waitpid; the
        // wait then simply resumes.
        do {
            w = waitpid(pid, &status, 0);
        } while (w < 0 && errno == EINTR);
        // Once reaped, the pid may be given to another process, so it is withdrawn.
        run_signals_child(0);
        waited = w == pid;
    }

    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    face_after_child();
    // An interrupt during a run's child ends the run once the child is done.
    if (g_interrupt) run_signals_note(g_interrupt);

    // posix_spawn returns its error instead of setting errno. It is stored only now because the
    // restoring calls above could overwrite errno.
    if (spawn_error != 0) {
        errno = spawn_error;
        return -1;
    }
    if (!waited) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 256 + WTERMSIG(status);
    return -1;
}

int child_interrupt() {
    return g_interrupt;
}
