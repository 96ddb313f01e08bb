// The temporary routing file rushpoll.dat: written at the start of a run
// with the first priority's CALL WINDOWS block and the sections copied from
// the sysop's routing file, deleted at its end.
#pragma once

#include <string>

#include "config/config.h"
#include "pc/dos.h"

// Sets the day's log aside, writes rushpoll.dat with the first tagged
// priority's nodes, the spare lines and the copied sections. Leaves
// VARS.PRIORITY at that priority and VARS.PRIORITY_DEPTH at the highest
// tagged one. Ends the program with 2 when a file cannot be opened.
void build_rte();
// Deletes rushpoll.dat.
void kill_rte();

// Copies the sections MDRIVER needs from `rte` to `out` (ROUTING
// INSTRUCTIONS, PHONE NO TRANSFORMS, LONG DISTANCE, PURSUIT, PREFIXES).
void copy_sections(DOSFILE *rte, DOSFILE *out);
