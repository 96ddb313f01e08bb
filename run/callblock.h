// The CALL WINDOWS block at the head of rushpoll.dat: its node lines, end
// line and spare lines, written first by build_rte and rewritten in place
// between MDRIVER starts.
#pragma once

#include <string>

#include "config/config.h"
#include "pc/dos/dos.h"

// The lines as text ("\n" line ends), for the file and for the plan.
std::string node_line_text(const NODE_ENTRY &e, const char *closing);
std::string run_node_line_text(const NODE_ENTRY &e);
std::string first_block_end_text();
std::string block_end_text(int lines);

// A node line whose window runs from `start` to the text `closing`.
void write_node_line(DOSFILE *f, const NODE_ENTRY &e, const char *closing);
// A node line whose window runs from `start` to `end` (the rewrites).
void write_run_node_line(DOSFILE *f, const NODE_ENTRY &e);
// The first block's end line, then one spare line per tagged node (TOT_TAG).
void write_first_block_end(DOSFILE *f);
// The end line of a rewrite, then spare lines until `lines` node lines and
// the spare lines number TOT_TAG.
void write_block_end(DOSFILE *f, int lines);
// RUSHPOLL.DAT opened for a rewrite at its start; ends the run with
// "Error Opening" when it cannot be opened.
DosFile open_block();
// Closes rushpoll.dat after a write; ends the run (exit 8) when what was
// written did not reach the file.
void close_block(DosFile &f);
