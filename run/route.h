// The temporary routing file rushpoll.dat: its CALL WINDOWS block, the
// sections copied from the sysop's routing file, and plain text copies.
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
// Copies the text file `source` to `dest`: 0, or 1 when either cannot be
// opened or written (then `dest` is gone).
int ccopy(const std::string &source, const std::string &dest);

// Copies the sections MDRIVER needs from `rte` to `out` (ROUTING
// INSTRUCTIONS, PHONE NO TRANSFORMS, LONG DISTANCE, PURSUIT, PREFIXES).
void copy_sections(DOSFILE *rte, DOSFILE *out);

// The pieces of the CALL WINDOWS block.
// A node line whose window runs from `start` to the text `closing`.
void write_node_line(DOSFILE *f, const NODE_ENTRY &e, const char *closing);
// A node line whose window runs from `start` to `end` (the rewrites).
void write_run_node_line(DOSFILE *f, const NODE_ENTRY &e);
// The end line of a rewrite, then spare lines until `lines` node lines and
// the spare lines number TOT_TAG.
void write_block_end(DOSFILE *f, int lines);
// RUSHPOLL.DAT opened for a rewrite at its start; ends the run with
// "Error Opening" and 0 when it cannot be opened.
DosFile open_block();

// The run's early end when a file it needs cannot be opened: the message,
// then exit code 0 (the day's log is put back on the way out).
[[noreturn]] void error_opening(const std::string &path);
// Upper-case copy, for the messages that name a path or a program.
std::string upper(std::string s);
