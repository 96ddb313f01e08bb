// The run's transcript: what a sysop reads of a run without a screen (cron,
// a BBS event). Console text and message windows become plain lines on
// standard output: no CR, BEL or other control byte, characters shown as
// their code page 437 glyphs in UTF-8. Nothing is written to standard output
// while a terminal is in use. A closed standard output is no error.
//
// The log (RUSHPOLL_LOG): every transcript line, terminal or not, and the
// run's report, appended with the date and time, one event a line. It never
// stops a run, nor waits: a log that cannot be opened or written gives one
// warning on standard error and the run goes on without it; a line a full
// FIFO cannot take is dropped (one warning) and the next is tried again.
#pragma once
#include <string>

// Console text (code page 437 bytes), a stream as on the DOS console: LF
// ends a line, CR, BEL and BS drop out, every other byte shows as its glyph.
// A line without its LF yet waits for the rest; lines of blanks are left out.
void transcript_text(const std::string &cp437);
// One whole line (a message window, a note of the run's own): ends a
// waiting console line first.
void transcript_line(const std::string &cp437);
// A line of the run's report, already as shown (UTF-8: it quotes lines of
// the transcript): to standard output also with a terminal (the screen has
// been given back by then), and to the log.
void transcript_report(const std::string &shown);
// A note that goes to standard error: to the log only, not to standard
// output (the caller has written it to standard error).
void transcript_log(const std::string &cp437);
// The same for a note already as shown (UTF-8: it may name host paths).
void transcript_log_shown(const std::string &shown);
// A note that ends the start: to standard error, and to the log, where a
// sysop who reads only the log (cron, a BBS event) looks for why nothing ran.
void transcript_end_note(const std::string &shown);
// Ends a waiting console line (before a child program writes, at exit).
void transcript_flush();
// The last line the transcript took (console or message), plain; "" before.
const std::string &transcript_last();
// The line before it.
const std::string &transcript_before_last();
// The UTF-8 text of code page 437 bytes as the transcript shows it, with the
// rule of transcript_text (a last line without LF counts as a line).
std::string transcript_plain(const std::string &cp437);

// Opens the log named by RUSHPOLL_LOG (a host path; a relative one from the
// directory the program was started in), appending; nothing when it is not
// set. A second call does nothing.
void transcript_open_log();
// The lines that were meant for the log and did not get there (it could
// not be opened, failed, or was full).
int transcript_log_dropped();
// Closes the log (tests).
void transcript_close_log();
// Forgets the lines taken so far (tests: each run starts without them).
void transcript_forget_();
