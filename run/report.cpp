/*
 * Collects what happens during a run in the one state R and turns it into closing lines.
 * report_begin clears R and hooks report_end to the program's end; while the run goes on, other
 * code notes reached nodes, odd return codes and the reason for ending. report_end reads the day's
 * log a last time, has report_lines build the text and hands it to the transcript. Reached flags
 * are kept by entry index, so CONFIG.NODE must keep its order from report_begin to the report.
 */
#include "run/report.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/config.h"
#include "messages/messages.h"
#include "pc/dos/dos.h"
#include "pc/exec/child.h"
#include "pc/exec/dosbox.h"
#include "pc/face/transcript.h"
#include "run/address.h"
#include "run/bags.h"
#include "run/daylog.h"
#include "run/files.h"
#include "run/tally.h"

namespace {

// none means that no deciding point was reached; why_text then works the reason out from the
// count-down or the transcript.
enum class EndReason { none, all_reached, calling_done, time_up };

// begun and given let the report out once per run and not before one has begun. hooked belongs to
// the program rather than to the run, which is why report_reset carries it over.
struct ReportState {
    bool begun = false;
    bool given = false;
    bool hooked = false;
    TIME_OF_DAY began{};
    int cnf = 1;
    EndReason why = EndReason::none;
    char why_priority = '1';
    bool reached[40] = {};
    std::string when[40];
    std::vector<std::string> unexpected; // what report_unexpected noted
};
ReportState R;

// The lines of a GTNETDAY.LOG as the run reads them: pieces of at most 39
// characters.
std::vector<std::string> log_pieces(const std::string &path) {
    std::vector<std::string> pieces;
    DosFile f(dos_fopen(path, "rt"));
    // A log that cannot be opened counts as an empty one, so no node is marked from it.
    if (!f) return pieces;
    char NETLOG[40];
    // A buffer of 40 leaves room for 39 characters: a line of 50 characters and its line end
    // arrives as pieces of 39 and 12.
    while (dos_fgets(NETLOG, 40, f.get()))
        pieces.emplace_back(NETLOG);
    return pieces;
}

// Code page 437 text as the transcript shows it, on one line.
std::string shown(const std::string &cp437) {
    std::string line = transcript_plain(cp437);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

std::string trimmed(const std::string &s) {
    const auto first = s.find_first_not_of(" \t\n");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t\n") - first + 1);
}

// Marks the tagged nodes `path` lists.
void note_log(const std::string &path) {
    const std::vector<std::string> pieces = log_pieces(path);
    for (int k = 0; k < 40; ++k) {
        // A node already marked is skipped, so the time from the first log that named it stays,
        // however often the logs are read again.
        if (!tagged_node(k) || R.reached[k]) continue;
        const std::string address = node_address(CONFIG.NODE[k]);
        for (const std::string &p : pieces) {
            if (!line_names_node(p.c_str(), address.c_str())) continue;
            R.reached[k] = true;
            // The text from the eighth character on, trimmed, is kept as the time to show.
            R.when[k] = shown(trimmed(p.substr(7)));
            break;
        }
    }
}

// Hands the exit code on unchanged, so giving the report does not alter how the program ends.
int at_end(int code) {
    report_end(code);
    return code;
}

std::string signal_name(int sig) {
    switch (sig) {
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
    case SIGQUIT: return "SIGQUIT";
    case SIGPIPE: return "SIGPIPE";
    case SIGTERM: return "SIGTERM";
    default: return "signal " + std::to_string(sig);
    }
}

bool any_absolute() {
    for (int k = 0; k < 40; ++k)
        if (tagged_node(k) && VARS.ABSOLUTE[k] == 1) return true;
    return false;
}

std::string why_text(int exit_code) {
    // Codes from 128 up are read as 128 plus the signal number: 130 is 128 + 2, SIGINT. Tested
    // first, so a signal outranks whatever reason the run had noted in R.
    if (exit_code >= 128) return "ended by " + signal_name(exit_code - 128);
    if (exit_code == 5) return "the ending time given with /T: had passed";
    // The code alone is not enough; a child must also have been recorded as ended late, since its
    // name opens the sentence.
    if (exit_code == CHILD_LIMIT_EXIT && !child_ended_late().empty()) {
        char t[8];
        std::snprintf(t, sizeof t, "%02d:%02d", end.ti_hour, end.ti_min);
        const int limit = child_limit_minutes();
        return child_ended_late() + " still ran " + std::to_string(limit) +
               (limit == 1 ? " minute" : " minutes") + " after the run's end (" + t +
               ") and was ended";
    }
    switch (R.why) {
    case EndReason::all_reached:
        return std::string("all tagged nodes of priority ") + R.why_priority + " were reached";
    case EndReason::time_up: {
        char t[8];
        std::snprintf(t, sizeof t, "%02d:%02d", end.ti_hour, end.ti_min);
        return std::string("the run's time ran out at ") + t;
    }
    case EndReason::calling_done:
        if (info_window_broken_off() == 4) return "absolute calling was broken off with a key";
        // The plain mode makes no absolute calls, so the wording about waiting bags is kept for
        // reconsolidation.
        if (!cfg_yes(CONFIG.DO_RECON)) return "MDRIVER ran for every tagged priority";
        return any_absolute()
                   ? "every tagged priority was called; no bag waits for an absolute node"
                   : "every tagged priority was called";
    case EndReason::none: break;
    }
    if (info_window_broken_off() == 5)
        return std::string("the count-down before priority ") + static_cast<char>(VARS.PRIORITY) +
               " was broken off with a key";
    const std::string &last = transcript_last();
    // A failed open says its reason on a line of its own.
    if (!last.empty() && last == last_reason() && !transcript_before_last().empty())
        return "stopped after \"" + transcript_before_last() + "\" (" + last + ")";
    if (!last.empty()) return "stopped after \"" + last + "\"";
    return "stopped";
}

std::string clock_text(const TIME_OF_DAY &t) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.ti_hour, t.ti_min, t.ti_sec);
    return buf;
}

std::string times(int n) {
    return std::to_string(n) + (n == 1 ? " time" : " times");
}

} // namespace

// Must run before build_rte sets the day's log aside. The reset comes first, as it would wipe the
// start time and the marks made below.
void report_begin() {
    report_reset();
    R.begun = true;
    gettime(&R.began);
    R.cnf = CNF_NUM;
    // What the day's log holds before the run sets it aside (also what an
    // earlier run that was ended left set aside).
    for (const char *name : {"GTNETDAY.LOG", "$$GTND$$.$$$", "$$COMB$$.$$$"})
        note_log(gt_file(name));
    // The hook outlives a reset, so registering it again for a second run would only double it.
    if (!R.hooked) dos_at_end(DosEnd::report, at_end);
    R.hooked = true;
}

void report_mdriver() {
    ++TALLY.mdriver;
    note_log(gt_file("GTNETDAY.LOG"));
}

// Each call adds its lines even when the same text is there already, unlike report_note.
void report_unexpected(const std::string &name, int code) {
    const std::vector<std::string> screen = dosbox_screen_tail(5);
    std::string line = name + " returned " + std::to_string(code);
    if (!screen.empty()) line += "; its screen ended with:";
    transcript_line(line);
    R.unexpected.push_back(shown(line));
    for (const std::string &row : screen) {
        transcript_line("  " + row);
        R.unexpected.push_back("  " + shown(row));
    }
}

void report_note(const std::string &line) {
    const std::string said = shown(line);
    // Compared in the converted form, since that is what the list holds.
    if (std::find(R.unexpected.begin(), R.unexpected.end(), said) == R.unexpected.end())
        R.unexpected.push_back(said);
}

// The priority is copied because VARS.PRIORITY may have moved on by the time of the report. The
// three functions that note a reason overwrite each other, so the last one called decides.
void report_all_reached() {
    R.why = EndReason::all_reached;
    R.why_priority = static_cast<char>(VARS.PRIORITY);
}

void report_calling_done() {
    R.why = EndReason::calling_done;
}

void report_time_up() {
    R.why = EndReason::time_up;
}

std::vector<std::string> report_lines(int exit_code) {
    TIME_OF_DAY now{};
    gettime(&now);
    std::vector<std::string> lines;
    lines.push_back("Run report: configuration " + std::to_string(R.cnf) + ", " +
                    clock_text(R.began) + " to " + clock_text(now) + ", exit code " +
                    std::to_string(exit_code));
    lines.push_back("Run ended: " + why_text(exit_code));
    std::vector<std::string> seen;
    for (int k = 0; k < 40; ++k) {
        if (!tagged_node(k)) continue;
        const NODE_ENTRY &e = CONFIG.NODE[k];
        const std::string address = node_address(e);
        bool listed = false;
        // Entries with the same address share one line: if entries 2 and 7 match, the line is
        // built at 2 and entry 7 is skipped.
        for (const std::string &s : seen)
            listed = listed || s == address;
        if (listed) continue;
        seen.push_back(address);
        // Two entries of one node: reached, or absolute, when either is.
        bool reached = false, absolute = false;
        std::string when;
        // Starting at k is enough, because an earlier entry with this address would have put it in
        // seen.
        for (int j = k; j < 40; ++j) {
            if (!tagged_node(j) || node_address(CONFIG.NODE[j]) != address) continue;
            // The time is taken from the first reached entry only, so it must be read before
            // reached is updated.
            if (R.reached[j] && !reached) when = R.when[j];
            reached = reached || R.reached[j];
            absolute = absolute || VARS.ABSOLUTE[j] == 1;
        }
        std::string line = "Node " + address + ": ";
        line += reached ? "reached today" : "not reached today";
        if (reached && !when.empty()) line += " (" + when + ")";
        if (absolute)
            line += bag_waiting(e.net, e.node) ? "; absolute, a bag still waits"
                                               : "; absolute, no bag waits";
        lines.push_back(line);
    }
    lines.push_back("MDRIVER started " + times(TALLY.mdriver) + ", G_UNPAK.BAT run " +
                    times(TALLY.gunpak) + ", MDIST run " + times(TALLY.mdist));
    lines.insert(lines.end(), R.unexpected.begin(), R.unexpected.end());
    if (const int lost = transcript_log_dropped(); lost > 0)
        lines.push_back("RUSHPOLL_LOG: " + std::to_string(lost) + (lost == 1 ? " line" : " lines") +
                        " could not be written");
    return lines;
}

void report_end(int exit_code) {
    if (!R.begun || R.given) return;
    // Set before any output, so that an end of the program during the report cannot start it a
    // second time.
    R.given = true;
    // The day's log is whole again, and every line in it is a connection.
    note_log(gt_file("GTNETDAY.LOG"));
    for (const std::string &line : report_lines(exit_code))
        transcript_report(line);
}

// TALLY lives outside R and has to be cleared separately, or a new run would go on from the old
// counts.
void report_reset() {
    const bool hooked = R.hooked;
    R = ReportState{};
    R.hooked = hooked;
    TALLY = RUN_TALLY{};
}
