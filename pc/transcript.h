// The run's transcript: what a sysop reads of a run without a screen (cron,
// a BBS event). Each message window and each console text becomes plain
// lines on standard output: no CR, BEL or other control byte, characters
// shown as their code page 437 glyphs in UTF-8.
#pragma once
#include <string>

// One message or console text (code page 437 bytes): LF ends a line, CR,
// BEL and BS drop out, every other byte shows as its glyph. Empty lines are left out. Written to standard
// output only without a terminal; a closed standard output is no error.
void transcript_text(const std::string &cp437);
// The plain UTF-8 lines of a text, as the transcript shows them.
std::string transcript_plain(const std::string &cp437);
