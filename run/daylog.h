// The day's connection log GTNETDAY.LOG during a run: set aside at the
// start, compared with the tagged nodes, put back together at the end.
#pragma once

#include <string>
#include <vector>

// 1 when GTNETDAY.LOG exists and lists every tagged, non-empty node of the
// current priority, else 0; the CALL WINDOWS block then holds exactly the
// nodes of that priority the log does not list. During absolute calling a
// node is reached when the last absolute check counted it done or a line
// MDRIVER added to the log since then names it (the result starts as 1).
int chk_allcalled();
// The absolute check's record, kept in memory so that the log stays as
// MDRIVER wrote it: `done` holds the addresses (net "/" node) that need no
// call in the absolute phase; the log's length now is where the lines
// that count from now on begin.
void absolute_done(std::vector<std::string> done);
// Puts the day's log back and appends the run's lines less the first: 0; 1
// when there was nothing to put together; 2 when it could not be done (a
// read or write failed: the files stay as they were for the next start,
// and say_comb_failure tells which file and why).
int comb_gtnd();
void say_comb_failure();
// What $$COMB$$.$$$ holds for the finished log `body` made from the run's
// log `run` (as read, byte for byte): `body`, then a last line that marks it
// as this program's and records both, cut before it becomes GTNETDAY.LOG.
std::string combined_file(const std::string &body, const std::string &run);
// The start of a run: a log an earlier run left set aside is put back
// first, then GTNETDAY.LOG becomes $$GTND$$.$$$. From here on every end of
// the program puts the logs back together (and an end that cannot do so is
// a failure). 0; 1 when GTNETDAY.LOG could not be set aside (the rename or
// its commit failed, errno says why); 2 when an earlier run's log could not
// be put back, or what a killed run left is not the program's own (kept,
// say_comb_failure names it); 3 when GTNETDAY.LOG cannot be opened (errno
// says why).
int set_aside_daylog();

// The run's test for a node reached: the line of GTNETDAY.LOG (as read in
// pieces of at most 39 characters) begins with `address`, seven characters
// net "/" node, without regard to case.
bool line_names_node(const char *line, const char *address);

// Case-insensitive comparison of the first `n` characters (DOS strnicmp).
int strnicmp_(const char *a, const char *b, int n);
