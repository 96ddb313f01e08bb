// The node list screen and the settings form.
#pragma once

struct FIELD;

// 0: interactive editor; 1: the same for a just-created configuration file
// (the settings form opens first); 2: only prepare the screen (video, main
// window, message window). Modes 0 and 1 give the number of nodes tagged,
// or 0 when the sysop declined the run; Alt-X ends the program inside.
int cfg_tag(int opt);

// Loads the node fields of the page on display from CONFIG.NODE and shows
// their bag marks.
void init_nodes();
// Loads every settings field from its CONFIG member.
void init_config();
// The bag mark of node field `count` (0 to 19) of the page: BAGAVAIL[count]
// is 1 when a bag waits for the node the field shows. Always 0.
int chk_4_bag(FIELD *f, int count);

// Observer called with the field just before each edit of the node list and
// the settings form, and before the time-slice menu waits; null unless a
// test installs one (to look at the screen and queue further keys).
extern void (*edit_observer_)(FIELD *f);

// The editor needs a terminal to show its screen and read the sysop's keys.
bool editor_available();
// Without one: a line on standard error and exit code 6 (nothing saved).
[[noreturn]] void editor_unavailable();
