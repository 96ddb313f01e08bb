// The terminal's rescue state: what it takes to give the terminal back from
// any exit path, a signal handler included (async-signal-safe), and the
// handlers themselves. Inside pc/ only.
#pragma once
#include <cstddef>
#include <termios.h>

struct TermRescue {
    int tty = -1;
    termios saved{};   // the terminal as the user had it
    termios raw{};     // the terminal as the screen needs it
    char setup[256]{}; // bytes that put the screen up
    size_t setup_len = 0;
    char restore[256]{}; // bytes that take it down again
    size_t restore_len = 0;
    int err_real = -1; // the real standard error, while fd 2 is held
    int err_held = -1; // where standard error goes meanwhile (a memory file)
};

// The screen goes up: raw mode, the set-up bytes, standard error held.
// From now on every signal that ends the program restores the terminal.
void term_rescue_arm(const TermRescue &r);
// Gives the terminal back (idempotent, async-signal-safe): the restore bytes,
// the user's modes with pending input thrown away, held standard error
// replayed on the real one.
void term_rescue_restore();

// Installs the handlers once: the ending signals restore and re-raise (on an
// alternate stack), SIGTSTP restores and stops, SIGCONT sets up again,
// SIGWINCH notes the new size. Each writes a byte to `wake_fd` so a waiting
// poll returns.
void term_signals_install(int wake_fd);
// The run takes the ending signal `sig` for itself (run_signals_arm): the
// terminal's handler leaves it alone from now on, also when it is installed
// only later.
void term_signals_leave(int sig);
// Set by the handlers, taken by the face.
bool term_signals_take_redraw(); // SIGCONT: the terminal must be drawn anew
bool term_signals_take_resize(); // SIGWINCH
