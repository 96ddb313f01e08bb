/*
 * Puts the terminal into its screen state and gets it back out, from normal calls and from signal
 * handlers alike. Arming copies the rescue state into a global, since a handler receives only the
 * signal number, and the armed flag then decides whether a restore has anything to do. Ending
 * signals restore and then die by the default action; a stop restores, and continuing sets up
 * again. Handlers leave redraw and resize as flags and write to the wake descriptor, and the take
 * functions collect those flags later.
 */
#include "pc/face/term_signals.h"

#include "pc/machine/host_write.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace {

TermRescue g_rescue;
volatile sig_atomic_t g_armed = 0;
volatile sig_atomic_t g_stopped = 0; // taken down by our own SIGTSTP
volatile sig_atomic_t g_redraw = 0;
volatile sig_atomic_t g_resize = 0;
int g_wake = -1;
bool g_installed = false;
bool g_left[NSIG] = {}; // ending signals the run has taken

void wake() {
    if (g_wake >= 0) {
        ssize_t w = write(g_wake, "w", 1);
        (void)w;
    }
}

// The held descriptor shares its file offset with the standard error duplicated from it, so
// reading must first rewind. Emptying and rewinding afterwards keeps the next hold from replaying
// the same text.
void replay() {
    const TermRescue &r = g_rescue;
    if (r.err_held < 0 || r.err_real < 0) return;
    char buf[4096];
    if (lseek(r.err_held, 0, SEEK_SET) < 0) return;
    for (;;) {
        ssize_t n = read(r.err_held, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        host_write_all(r.err_real, buf, static_cast<size_t>(n));
    }
    if (ftruncate(r.err_held, 0) == 0) lseek(r.err_held, 0, SEEK_SET);
}

void setup() {
    const TermRescue &r = g_rescue;
    tcsetattr(r.tty, TCSAFLUSH, &r.raw);
    host_write_all(r.tty, r.setup, r.setup_len);
    if (r.err_held >= 0) dup2(r.err_held, STDERR_FILENO);
    g_armed = 1;
}

void resume() {
    if (g_stopped) {
        g_stopped = 0;
        setup();
    } else if (g_armed) {
        // Stopped by SIGSTOP: the shell may have changed the modes meanwhile.
        setup();
    }
    g_redraw = 1;
    wake();
}

void set_handler(int sig, void (*fn)(int), bool keep_ignored) {
    struct sigaction sa {};
    if (keep_ignored) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
    }
    sa.sa_handler = fn;
    sigemptyset(&sa.sa_mask);
    // Without SA_RESTART, a blocking call interrupted by one of the other signals can fail with
    // EINTR.
    sa.sa_flags = SA_ONSTACK | (sig == SIGWINCH || sig == SIGCONT ? SA_RESTART : 0);
    sigaction(sig, &sa, nullptr);
}

void default_action(int sig) {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

void on_ending_signal(int sig) {
    const int e = errno;
    term_rescue_restore();
    // Blocked while we are here: delivered with the default action as soon as
    // the handler returns (a fault repeats and ends the same way).
    default_action(sig);
    raise(sig);
    errno = e;
}

void on_tstp(int) {
    const int e = errno;
    const bool was_up = g_armed;
    term_rescue_restore();
    // The restore has just cleared g_armed, so the earlier value is kept here; a screen that was
    // down stays down on resuming.
    g_stopped = was_up;
    default_action(SIGTSTP);
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGTSTP);
    // SIGTSTP is blocked while its own handler runs; without this the raise would stay pending and
    // not stop here.
    sigprocmask(SIG_UNBLOCK, &s, nullptr);
    raise(SIGTSTP); // stops here until SIGCONT
    set_handler(SIGTSTP, on_tstp, false);
    resume();
    errno = e;
}

void on_cont(int) {
    const int e = errno;
    resume();
    errno = e;
}

void on_winch(int) {
    const int e = errno;
    g_resize = 1;
    wake();
    errno = e;
}

alignas(16) char g_altstack[64 * 1024];

} // namespace

void term_rescue_arm(const TermRescue &r) {
    // Disarmed first, so a signal during the copy cannot restore from a half-written state.
    g_armed = 0;
    g_rescue = r;
    setup();
}

void term_rescue_restore() {
    if (!g_armed) return;
    // Cleared before the work, so a signal arriving midway does not restore a second time.
    g_armed = 0;
    const TermRescue &r = g_rescue;
    host_write_all(r.tty, r.restore, r.restore_len);
    tcsetattr(r.tty, TCSAFLUSH, &r.saved);
    if (r.err_real >= 0) {
        dup2(r.err_real, STDERR_FILENO);
        replay();
    }
}

void term_signals_install(int wake_fd) {
    // Set on every call, so a later call can change the descriptor though the handlers stay as
    // they are.
    g_wake = wake_fd;
    if (g_installed) return;
    g_installed = true;
    stack_t st{};
    st.ss_sp = g_altstack;
    st.ss_size = sizeof g_altstack;
    sigaltstack(&st, nullptr);
    // Signals a parent set to be ignored (nohup, a background start) stay so.
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE})
        if (!g_left[sig]) set_handler(sig, on_ending_signal, true);
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGXCPU, SIGXFSZ})
        set_handler(sig, on_ending_signal, false);
    set_handler(SIGTSTP, on_tstp, true);
    set_handler(SIGCONT, on_cont, false);
    set_handler(SIGWINCH, on_winch, false);
}

void term_signals_leave(int sig) {
    if (sig > 0 && sig < NSIG) g_left[sig] = true;
}

bool term_signals_take_redraw() {
    if (!g_redraw) return false;
    // Signals arriving before this merge into one redraw.
    g_redraw = 0;
    return true;
}

bool term_signals_take_resize() {
    if (!g_resize) return false;
    g_resize = 0;
    return true;
}
