// Numbered message windows, field help pages and the shell to DOS.
#pragma once

#include "window/window.h"

// The message window, 40 x 10, shared by the numbered messages, the field
// help and the editor's own boxes; each redraws it completely before showing
// it. The node list screen creates it (cfg_tag, every mode); the messages
// only draw into it.
extern WINDOW *w8;

// Shows message `opt` in the message window (w8); some messages end the
// program (exit codes as each message gives).
//
// Each message shown also writes its text lines (rows 3 to 8, each with its
// outer blanks trimmed, joined by one blank) once to the transcript as one
// plain line: standard output without a terminal, the log always.
int info_window(int opt);
// The number of the last message whose count-down a key other than Enter
// broke off (4 or 5), or 0.
int info_window_broken_off();
// Forgets it (tests: each run starts without it).
void info_window_forget_();

// Observer of the count-down beeps (frequency, length in ms); null unless a
// test installs one. The tones themselves always go to the speaker.
extern void (*info_tone_observer_)(unsigned hz, unsigned ms);
