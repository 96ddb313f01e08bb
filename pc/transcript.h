// The run's transcript: what a sysop reads of a run without a screen (cron,
// a BBS event). Console text and message windows become plain lines on
// standard output: no CR, BEL or other control byte, characters shown as
// their code page 437 glyphs in UTF-8. Nothing is written while a terminal
// is in use. A closed standard output is no error.
#pragma once
#include <string>

// Console text (code page 437 bytes), a stream as on the DOS console: LF
// ends a line, CR, BEL and BS drop out, every other byte shows as its glyph.
// A line without its LF yet waits for the rest; lines of blanks are left out.
void transcript_text(const std::string &cp437);
// One whole line (a message window, a note of the run's own): ends a
// waiting console line first.
void transcript_line(const std::string &cp437);
// Ends a waiting console line (before a child program writes, at exit).
void transcript_flush();
// The UTF-8 text of code page 437 bytes as the transcript shows it, with the
// rule of transcript_text (a last line without LF counts as a line).
std::string transcript_plain(const std::string &cp437);
