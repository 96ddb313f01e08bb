// The host faces: a real terminal, or none (cron, a BBS event, tests).
// The terminal face draws video memory and turns input bytes into keys.
#pragma once
#include <cstdint>
#include <string>

// Chooses the face: a terminal when /dev/tty is reachable and TERM is not
// "dumb" (and RUSHPOLL_NO_TERMINAL is not set); otherwise none.
void face_init();
// Why face_init chose no terminal.
enum class NoFace {
    none,        // it chose the terminal
    turned_off,  // RUSHPOLL_NO_TERMINAL
    no_terminal, // no /dev/tty (cron, a BBS event, a daemon)
    term_unset,  // a terminal, but TERM is not set
    term_dumb,   // a terminal, but TERM is "dumb": it cannot move the cursor
};
NoFace face_why_none();
// The terminal face on an open terminal `fd` of type `term` (the face owns
// the descriptor from then on). Tests use it with a pseudo-terminal.
void face_init_on(int fd, const char *term);
bool face_has_terminal();
// Puts the screen up (alternate screen, raw mode) and installs the face as
// the machine's host (pc/machine/host.h); no-op without a terminal.
void face_open();
// Sends the changed cells; called wherever the program blocks or waits (the
// machine's waits through its host).
void face_sync();
// The same at a delay of delay_ms: a short delay right after a frame sends
// nothing, so that an animation of many short steps goes out at a frame
// rate a terminal can show, and its last state with the next frame.
void face_sync_at_delay(long delay_ms);
constexpr int face_frame_interval_ms = 40;
// Tests: the face's real clock (frames, the ESC delay, input waits) read
// from `now_ms` instead, so that a frame interval can pass under load in no
// time; nullptr puts the real clock back.
void face_clock_for_tests(uint64_t (*now_ms)());
// Waits up to timeout_ms (-1: forever) for input and queues the keys it
// parses; returns true when a key is queued. Without a terminal (or before
// the screen is up): false at once. An ESC with nothing behind it within
// the ESC delay (ESCDELAY milliseconds, default 250) is the Esc key; a key
// whose sequence has begun waits for its rest as long as a slow link needs.
bool face_wait_key(int timeout_ms);
// The Alt keys the program binds (BIOS codes, 0-ended): a terminal whose
// Alt key sets the eighth bit sends them as characters 80h-FFh.
void face_alt_keys(const int *keyset);
// Terminal back to normal around a child program, then set up and redrawn.
void face_before_child();
void face_after_child();
// Restores the terminal (idempotent); lines still on screen are printed again.
void face_close();
// Console text while a child program has the terminal: written to the
// terminal itself, as the DOS console would put it on the screen; false
// otherwise (the console writes it into video memory or standard output).
bool face_console_write(const char *text, int attr);
// Console text in the BIOS attribute `attr` as the terminal shows it in its
// normal state: the writer's colours and charset, the pen reset at the end.
std::string face_console_text(const char *text, int attr);
// The speaker: one terminal bell per tone sequence; nothing without a terminal.
void face_bell();
