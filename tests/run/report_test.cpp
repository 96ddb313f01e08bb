// The report at the end of a run: which tagged nodes were reached today and
// when, the bags still waiting, the programs run, and why the run ended.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "messages/messages.h"
#include "pc/machine/bios.h"
#include "pc/dos/dos.h"
#include "pc/face/transcript.h"
#include "run/daylog.h"
#include "run/report.h"
#include "run/tally.h"
#include "run_board.h"

namespace {

// 100/001 reached before the run, 100/002 by MDRIVER, 100/003 never, 100/004
// absolute with a bag; 100/002 a second time at entry 5; 999/999 untagged.
struct Reported : RunBoard {
    Reported() {
        node(0, "100001");
        node(1, "100002", '2');
        node(2, "100003");
        node(3, "100004");
        node(4, "999999", '1', false);
        node(5, "100002", '3');
        VARS.ABSOLUTE[3] = 1;
        CNF_NUM = 3;
        bag("MAILOUT", "G0ABC004.100");
        put("GTNETDAY.LOG", dos_text("12-20-26\n100/001 08:00-08:05 Mail exchanged\n"));
        report_begin();
    }
    ~Reported() { report_reset(); }
};

TEST(Report, NodesReachedUnreachedAndBags) {
    Reported b;
    // The run's own log after an MDRIVER start, in any case.
    b.put("GTNETDAY.LOG", dos_text("12-20-26\n100/002 10:51-10:52 Mail exchanged\n"));
    report_mdriver();
    ++TALLY.gunpak;
    pc_clock_advance_ms(7 * 60 * 1000);
    EXPECT_EQ(report_lines(0),
              (std::vector<std::string>{
                  "Run report: configuration 3, 10:50:00 to 10:57:00, exit code 0",
                  "Run ended: stopped",
                  "Node 100/001: reached today (08:00-08:05 Mail exchanged)",
                  "Node 100/002: reached today (10:51-10:52 Mail exchanged)",
                  "Node 100/003: not reached today",
                  "Node 100/004: not reached today; absolute, a bag still waits",
                  "MDRIVER started 1 time, G_UNPAK.BAT run 1 time, MDIST run 0 times",
              }));
}

// During absolute calling the run's log holds what MDRIVER wrote, in the
// priorities before too: each node it names was reached, whatever the block
// of the last start held; a node it does not name was not.
TEST(Report, AbsoluteCallingCountsEveryLineMdriverWrote) {
    Reported b;
    ABS_CALLING = 1;
    b.put("RUSHPOLL.DAT", dos_text("CALL WINDOWS\n  100/004, 10:50-11:20 /M             \n"
                                   "END                                   \n"));
    b.put("GTNETDAY.LOG", dos_text("12-20-26\n100/002 10:52-10:53 Mail exchanged\n"
                                   "100/004 10:55-10:56 Mail exchanged\n"));
    std::remove((b.dir / "MAILOUT/G0ABC004.100").c_str());
    report_mdriver();
    report_mdriver();
    const std::vector<std::string> lines = report_lines(0);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[3], "Node 100/002: reached today (10:52-10:53 Mail exchanged)");
    EXPECT_EQ(lines[4], "Node 100/003: not reached today");
    EXPECT_EQ(lines[5], "Node 100/004: reached today (10:55-10:56 Mail exchanged); absolute, no "
                        "bag waits");
    EXPECT_EQ(lines[6], "MDRIVER started 2 times, G_UNPAK.BAT run 0 times, MDIST run 0 times");
}

TEST(Report, WhyTheRunEnded) {
    struct Case {
        const char *what;
        void (*note)();
        int exit_code;
        const char *line;
    } cases[] = {
        {"priority reached",
         [] {
             VARS.PRIORITY = '2';
             report_all_reached();
         },
         0, "Run ended: all tagged nodes of priority 2 were reached"},
        {"time", [] { report_time_up(); }, 0, "Run ended: the run's time ran out at 11:20"},
        {"recon, no absolute node",
         [] {
             VARS.ABSOLUTE[3] = 0;
             report_calling_done();
         },
         0, "Run ended: every tagged priority was called"},
        {"recon, absolute nodes", [] { report_calling_done(); }, 0,
         "Run ended: every tagged priority was called; no bag waits for an absolute node"},
        {"plain",
         [] {
             CONFIG.DO_RECON[0] = 'N';
             report_calling_done();
         },
         0, "Run ended: MDRIVER ran for every tagged priority"},
        {"ending time", [] {}, 5, "Run ended: the ending time given with /T: had passed"},
        {"signal", [] { report_time_up(); }, 128 + 15, "Run ended: ended by SIGTERM"},
        {"fatal", [] { transcript_line("ERROR! Unable to Open C:\\GT\\ROUTING.BBS"); }, 2,
         "Run ended: stopped after \"ERROR! Unable to Open C:\\GT\\ROUTING.BBS\""},
        // Message 4 broken off with a key: chk_absolute ends the calling.
        {"absolute broken off",
         [] {
             pc_key_push(0x011B);
             info_window(4);
             report_calling_done();
         },
         0, "Run ended: absolute calling was broken off with a key"},
    };
    for (const Case &c : cases) {
        Reported b;
        end = {11, 20, 0, 0};
        c.note();
        const std::vector<std::string> lines = report_lines(c.exit_code);
        ASSERT_GE(lines.size(), 2u) << c.what;
        EXPECT_EQ(lines[1], c.line) << c.what;
        EXPECT_NE(lines[0].find("exit code " + std::to_string(c.exit_code)), std::string::npos)
            << c.what;
        pc_key_clear();
    }
}

// Code page 437 in what the report quotes (a message of the transcript, a
// line of the day's log) comes out as the transcript shows it: the same
// UTF-8, encoded once, on standard output and in the log.
TEST(Report, QuotesShowTheirGlyphsOnce) {
    Reported b;
    const std::string log = b.dir / "rushpoll.log";
    setenv("RUSHPOLL_LOG", log.c_str(), 1);
    transcript_close_log();
    transcript_open_log();
    b.put("GTNETDAY.LOG", dos_text("12-20-26\n100/002 10:51-10:52 Re\x87u \xC4\xCD\n"));
    report_mdriver();
    transcript_line("ERROR! Unable to Open C:\\GT\\CAF\x82.BBS \xB3\xC9");
    testing::internal::CaptureStdout();
    report_end(2);
    const std::string out = testing::internal::GetCapturedStdout();
    transcript_close_log();
    unsetenv("RUSHPOLL_LOG");
    const std::string quote =
        "Run ended: stopped after \"ERROR! Unable to Open C:\\GT\\CAF\u00e9.BBS \u2502\u2554\"\n";
    const std::string when = "Node 100/002: reached today (10:51-10:52 Re\u00e7u \u2500\u2550)\n";
    EXPECT_TRUE(has(out, quote)) << out;
    EXPECT_TRUE(has(out, when)) << out;
    const std::string text = read_file(log);
    EXPECT_TRUE(has(text, " ERROR! Unable to Open C:\\GT\\CAF\u00e9.BBS \u2502\u2554\n")) << text;
    EXPECT_TRUE(has(text, " " + quote)) << text;
    EXPECT_TRUE(has(text, " " + when)) << text;
}

// Lines the log could not take are counted at the report's end.
TEST(Report, LinesTheLogDroppedAreCounted) {
    for (const auto &[lines, said] : {std::pair{1, "RUSHPOLL_LOG: 1 line could not be written"},
                                      std::pair{3, "RUSHPOLL_LOG: 3 lines could not be written"}}) {
        Reported b;
        testing::internal::CaptureStderr();
        setenv("RUSHPOLL_LOG", "/dev/full", 1);
        transcript_close_log();
        transcript_open_log();
        for (int i = 0; i < lines; ++i)
            transcript_log("Building Routing File Please Stand By");
        EXPECT_EQ(report_lines(0).back(), said);
        transcript_close_log();
        unsetenv("RUSHPOLL_LOG");
        testing::internal::GetCapturedStderr();
    }
}

// The report is given on the way out, after the day's log is put back, and
// goes to the log with the transcript.
TEST(ReportDeath, CountDownBrokenOffReportsAfterTheLogIsPutBack) {
    Reported b;
    const std::string log = b.dir / "rushpoll.log";
    EXPECT_EXIT(
        {
            setenv("RUSHPOLL_LOG", log.c_str(), 1);
            transcript_close_log();
            transcript_open_log();
            b.put("GTNETDAY.LOG", dos_text("12-20-26\n100/100 day\n"));
            if (set_aside_daylog() != 0) std::exit(99);
            b.put("GTNETDAY.LOG", dos_text("12-20-26\n100/003 10:50-10:51 run\n"));
            TOT_TAG = 5;
            VARS.PRIORITY = '2';
            pc_key_push(0x011B);
            info_window(5); // Esc: the run ends with 0
        },
        ::testing::ExitedWithCode(0), "");
    const std::string text = read_file(log);
    // Each event one line with its time: the count-down's line, then the
    // report.
    EXPECT_NE(text.find("2026-12-20 10:50:00 Preparing To Call Priority 2 Nodes"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("2026-12-20 10:50:00 Run ended: the count-down before priority 2 was "
                        "broken off with a key\n"),
              std::string::npos)
        << text;
    // Put back before the report read it: 100/003 counts as reached.
    EXPECT_NE(text.find("Node 100/003: reached today (10:50-10:51 run)\n"), std::string::npos)
        << text;
    EXPECT_EQ(b.file("GTNETDAY.LOG"), dos_text("12-20-26\n100/100 day\n100/003 10:50-10:51 run\n"));
}

} // namespace
