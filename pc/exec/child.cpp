#include "pc/exec/child.h"

#include "pc/dos/dos_lock.h"
#include "pc/exec/run_signals.h"
#include "pc/face/face.h"
#include "pc/face/transcript.h"
#include "pc/machine/clock.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t g_interrupt = 0;
std::string g_label;
std::string g_ended_late;
int64_t g_deadline = 0; // on the run's clock (pc_run_clock_ms); 0: none

void note_interrupt(int sig) {
    g_interrupt = sig;
}

std::vector<char *> c_strings(const std::vector<std::string> &strings) {
    std::vector<char *> v;
    for (const auto &s : strings)
        v.push_back(const_cast<char *>(s.c_str()));
    v.push_back(nullptr);
    return v;
}

uint64_t monotonic_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// What the child does between vfork and exec, all of it prepared before.
struct ChildExec {
    const char *exe;
    char *const *argv;
    char *const *envp;
    int out_fd;
    bool run_child;
    int lock_fd; // -1: none to keep
    pid_t parent;
    const sigset_t *mask;
    volatile int error; // written by the child when exec fails
};

// Runs in the child that shares our memory until exec: system calls only,
// and nothing of ours is written but `error`.
[[noreturn]] void exec_child(ChildExec *s) {
    if (s->run_child) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // We died before the line above: nobody would end this child.
        if (getppid() != s->parent) _exit(127);
        if (s->lock_fd >= 0) fcntl(s->lock_fd, F_SETFD, 0);
    }
    if (s->out_fd >= 0) {
        const int nul = open("/dev/null", O_RDONLY);
        if (nul < 0) {
            s->error = errno;
            _exit(127);
        }
        if (nul != 0) {
            dup2(nul, 0);
            close(nul);
        }
        for (int fd : {1, 2})
            if (s->out_fd == fd)
                fcntl(fd, F_SETFD, 0);
            else
                dup2(s->out_fd, fd);
    }
    // Our handlers are no child's: caught signals go back to the default
    // (one we ignore, as nohup asks, stays ignored), and a broken pipe,
    // which we ignore, is the child's to die of.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction now {};
        if (sigaction(sig, nullptr, &now) != 0) continue;
        if (sig == SIGPIPE || (now.sa_handler != SIG_IGN && now.sa_handler != SIG_DFL))
            sigaction(sig, &dfl, nullptr);
    }
    sigprocmask(SIG_SETMASK, s->mask, nullptr);
    execve(s->exe, s->argv, s->envp);
    s->error = errno;
    _exit(127);
}

std::string file_name(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Waits for `pid` with SIGCHLD blocked: sigtimedwait sleeps until it ends,
// a signal comes (the run's handlers run meanwhile) or a timer of ours is
// due. A child of the run is ended when the run's end signal came (passed
// on already) or its deadline passed (SIGTERM), with SIGKILL after the grace.
bool wait_child(pid_t pid, bool run_child, const std::string &name, int *status) {
    sigset_t chld;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    int stage = 0; // 0 running, 1 asked to end, 2 killed
    uint64_t kill_at = 0;
    for (;;) {
        const pid_t w = waitpid(pid, status, WNOHANG);
        if (w == pid) return true;
        if (w < 0 && errno != EINTR) return false;
        const uint64_t now = monotonic_ms();
        if (run_child && stage == 0) {
            // The run's handler passed the signal on (or the terminal did).
            if (run_signals_pending()) {
                stage = 1;
            } else if (g_deadline != 0 && pc_run_clock_ms() >= g_deadline) {
                g_ended_late = name;
                run_signals_end(CHILD_LIMIT_EXIT);
                const int limit = child_limit_minutes();
                transcript_line(name + " still runs " + std::to_string(limit) +
                                (limit == 1 ? " minute" : " minutes") +
                                " after the run's end: it is ended");
                kill(pid, SIGTERM);
                stage = 1;
            }
            if (stage == 1) kill_at = now + CHILD_GRACE_SECONDS * 1000u;
        }
        if (stage == 1 && now >= kill_at) {
            transcript_line(name + " did not end within " + std::to_string(CHILD_GRACE_SECONDS) +
                            " s of its end signal: it is killed");
            kill(pid, SIGKILL);
            stage = 2;
        }
        long wait_ms = -1;
        if (stage == 1)
            wait_ms = static_cast<long>(kill_at - now);
        else if (stage == 0 && run_child && g_deadline != 0)
            wait_ms = 1000; // the clock may be set forward meanwhile
        timespec ts{wait_ms / 1000, (wait_ms % 1000) * 1000000};
        sigtimedwait(&chld, nullptr, wait_ms < 0 ? nullptr : &ts);
    }
}

} // namespace

int child_run(const std::string &exe, const std::vector<std::string> &args, const ChildIo &io) {
    const bool run_child = run_signals_armed();
    const std::string name = g_label.empty() ? file_name(exe) : g_label;
    g_label.clear();
    // The run is ending already: nothing more starts.
    if (run_child && run_signals_pending()) return 256 + run_signals_pending();
    std::vector<char *> argv = c_strings(args);
    std::vector<char *> envp;
    if (io.env) envp = c_strings(*io.env);

    // Interrupts are the child's; we only note them (one we ignore stays
    // ignored). In a run SIGINT keeps the run's handler, which passes it on.
    struct sigaction note {};
    note.sa_handler = note_interrupt;
    sigemptyset(&note.sa_mask);
    struct sigaction ign = note;
    ign.sa_handler = SIG_IGN;
    struct sigaction old_int {
    }, old_quit{};
    sigaction(SIGINT, nullptr, &old_int);
    sigaction(SIGQUIT, nullptr, &old_quit);
    if (!run_child) sigaction(SIGINT, old_int.sa_handler == SIG_IGN ? &ign : &note, nullptr);
    sigaction(SIGQUIT, old_quit.sa_handler == SIG_IGN ? &ign : &note, nullptr);
    g_interrupt = 0;
    sigset_t chld, old_mask, all, waiting;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    sigprocmask(SIG_BLOCK, &chld, &old_mask);

    ChildExec s{exe.c_str(), argv.data(), io.env ? envp.data() : environ,
                io.out_fd,   run_child,   run_child ? dos_lock_fd() : -1,
                getpid(),    &old_mask,   0};

    std::fflush(nullptr);
    face_before_child();
    // No handler of ours may run in the child while it shares our memory.
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &waiting);
    const pid_t pid = vfork();
    if (pid == 0) exec_child(&s);
    int spawn_error = pid < 0 ? errno : s.error;
    int status = 0;
    bool waited = false;
    if (pid > 0 && spawn_error != 0) {
        // It never ran: reap it.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    } else if (pid > 0) {
        run_signals_child(pid);
        if (run_child) dos_lock_child(pid, name);
        sigprocmask(SIG_SETMASK, &waiting, nullptr);
        waited = wait_child(pid, run_child, name, &status);
        run_signals_child(0);
        if (run_child) dos_lock_child(0, "");
    }

    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    face_after_child();
    // An interrupt during a run's child ends the run once the child is done.
    if (g_interrupt) run_signals_note(g_interrupt);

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

void child_label(const std::string &name) {
    g_label = name;
}

int child_limit_minutes() {
    const char *v = std::getenv("RUSHPOLL_CHILD_LIMIT");
    if (!v || !*v) return 10;
    int n = 0;
    for (const char *p = v; *p; ++p) {
        if (*p < '0' || *p > '9' || p - v >= 4) return -1;
        n = n * 10 + (*p - '0');
    }
    return n;
}

void child_run_ends(int end_minute) {
    const int limit = child_limit_minutes();
    if (end_minute < 0 || limit <= 0) {
        g_deadline = 0;
        return;
    }
    // The deadline goes by the run's clock as the run's own end does.
    if (!pc_run_clock_on()) {
        const PcDateTime t = pc_now();
        pc_run_clock_start(((t.hour * 60LL + t.minute) * 60 + t.second) * 1000 + t.hundredths * 10);
    }
    g_deadline = (end_minute + limit) * 60000LL;
}

const std::string &child_ended_late() {
    return g_ended_late;
}
