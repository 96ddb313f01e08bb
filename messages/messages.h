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
// Without a terminal nothing is seen, so each message shown also writes its
// text lines (rows 3 to 8, each with its outer blanks trimmed, joined by one
// blank) once to standard output as one plain line, for the event log.
int info_window(int opt);

// Observer of the count-down beeps (frequency, length in ms); null unless a
// test installs one. The tones themselves always go to the speaker.
extern void (*info_tone_observer_)(unsigned hz, unsigned ms);
