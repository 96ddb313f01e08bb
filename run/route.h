// The temporary routing file rushpoll.dat: written at the start of a run
// with the first priority's CALL WINDOWS block and the sections copied from
// the sysop's routing file, deleted at its end.
#pragma once

#include <string>

#include "config/config.h"
#include "pc/dos/dos.h"

// Sets the day's log aside, writes rushpoll.dat with the first tagged
// priority's nodes, the spare lines and the copied sections. Leaves
// VARS.PRIORITY at that priority and VARS.PRIORITY_DEPTH at the highest
// tagged one. Ends the program with 2 when a file cannot be opened.
void build_rte();
// Deletes rushpoll.dat.
void kill_rte();

// The whole of rushpoll.dat as build_rte writes it, as text ("\n" line
// ends): the first tagged priority's CALL WINDOWS block, the spare lines and
// the copied sections. Moves VARS.PRIORITY, VARS.PRIORITY_DEPTH and TOT_TAG
// as build_rte does; writes nothing. Ends the program with 2 when the
// routing file cannot be opened. The run and --plan both take it from here.
std::string first_rte();

// Copies the sections MDRIVER needs from `rte` to `out` (ROUTING
// INSTRUCTIONS, PHONE NO TRANSFORMS, LONG DISTANCE, PURSUIT, PREFIXES).
void copy_sections(DOSFILE *rte, std::string &out);
void copy_sections(DOSFILE *rte, DOSFILE *out);
