// The report at the end of every run: start and end, each tagged node
// reached today or not (and when), absolute nodes whose bags still wait, how
// often MDRIVER, G_UNPAK.BAT and MDIST ran, and why the run ended. A few
// plain lines to standard output, terminal or not, after the screen is given
// back and the day's log is put back, and to the log.
#pragma once

#include <string>
#include <vector>

// The run begins: notes the time and the nodes the day's log lists already,
// and from here on every end of the program gives the report (its exit hook
// is set before the day's log is set aside, so it runs after the log is put
// back).
void report_begin();
// An MDRIVER start has returned: counts it and notes the nodes GTNETDAY.LOG
// now lists (only MDRIVER writes that log, also during absolute calling).
void report_mdriver();
// A program of the run returned `code`, which the run does not expect of it
// (MDRIVER: neither 0 nor 255; G_UNPAK.BAT, MDIST: not 0): notes it, with
// the last lines its DOS screen showed, in the transcript and for the report.
void report_unexpected(const std::string &name, int code);
// A line the report repeats (once, however often it is noted): something the
// run could not do and went on without, already said in the transcript.
void report_note(const std::string &line);
// Why the run is ending, noted where the run decides it.
void report_all_reached();  // every tagged node of the priority was reached
void report_calling_done(); // every priority called (and absolute calling over)
void report_time_up();      // the run's time has run out (message 6)
// The report, once per run: to standard output and the log.
void report_end(int exit_code);
// Its lines as shown (UTF-8), the last of them the number of lines the log
// (RUSHPOLL_LOG) could not take, when there were any (tests).
std::vector<std::string> report_lines(int exit_code);
// Back to no run (tests).
void report_reset();
