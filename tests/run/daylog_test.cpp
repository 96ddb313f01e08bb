/*
 * Checks how the day's log is set aside before a run, joined with the run's log afterwards, and
 * read in between to decide which nodes still need a call. set_aside_daylog leaves the day's lines
 * in $$GTND$$.$$$, a new GTNETDAY.LOG then collects the run's lines, and comb_gtnd appends those
 * to the day's. Between the two, chk_allcalled matches the tagged nodes against the log and
 * rewrites the call list in rushpoll.dat. The program's state is global, so the tests of the call
 * list set their nodes and TOT_TAG before the call.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "run/callblock.h"
#include "run/daylog.h"
#include "run/files.h"
#include "run/route.h"
#include "run_board.h"

namespace {

// A line of the block is 38 characters, 40 bytes once dos_text has given it CR LF. END and the
// spare lines are padded to that same width, so a short list can overwrite a longer one slot by
// slot.
const std::string END38 = "END" + std::string(35, ' ') + "\n";
const std::string SPARE = std::string(38, ' ') + "\n";

// rushpoll.dat as build_rte leaves it for `tot` tags, then the block read.
struct Block : RunBoard {
    // The '#' filler shows which bytes a rewrite touched. Its 400 bytes are more than the largest
    // block here needs: a heading of 14 bytes and four lines of 40 make 174. The two times give
    // the window 10:50-11:20 in the expected lines.
    Block() {
        start = {10, 50, 0, 0};
        end = {11, 20, 0, 0};
        put("rushpoll.dat", std::string(400, '#') + "TAIL");
    }
    std::string block(size_t n) const { return file("rushpoll.dat").substr(0, n); }
};

TEST(ChkAllcalled, RewritesTheBlockWithNodesNotReached) {
    Block b;
    b.node(0, "123456", '1');
    b.node(1, "200010", '1');
    b.node(2, "300030", '2');
    b.node(3, "400040", '1', false);
    TOT_TAG = 3;
    b.put("GTNETDAY.LOG", dos_text("12-20-26\n123/456 anything\n300/030 x\n"));
    EXPECT_EQ(chk_allcalled(), 0);
    // Of the three tagged nodes only 200/010 is absent from the log; 400/040 is absent too, but is
    // not tagged and gets no line. The block fills TOT_TAG + 1 = 4 slots: one call, END and two
    // spares.
    const std::string want =
        dos_text("CALL WINDOWS\n  200/010, 10:50-11:20 /M             \n" + END38 + SPARE + SPARE);
    // The four bytes after the block must still be filler, which proves that the rewrite stops at
    // the last slot.
    EXPECT_EQ(b.block(want.size() + 4), want + "####");
}

// The result is 1 when no node is left to call and 0 when one is. In the last row 39 digits stand
// before 200/010, so a read of 39 characters ends exactly there and the next one begins with the
// address, which then counts as listed.
TEST(ChkAllcalled, Results) {
    struct Case {
        const char *what;
        const char *log; // null: no GTNETDAY.LOG
        int want;
    } cases[] = {
        {"no log", nullptr, 0},
        {"every node listed", "12-20-26\n123/456 a\n200/010\n", 1},
        {"one missing", "12-20-26\n123/456 a\n", 0},
        {"address split by a 39-character read",
         "12-20-26\n123/456\n123456789012345678901234567890123456789200/010\n", 1},
    };
    for (const Case &c : cases) {
        Block b;
        b.node(0, "123456", '1');
        b.node(1, "200010", '1');
        TOT_TAG = 2;
        if (c.log) b.put("GTNETDAY.LOG", dos_text(c.log));
        EXPECT_EQ(chk_allcalled(), c.want) << c.what;
    }
    // The only node has priority 2 and the log names no node at all, yet the result is 1: a
    // priority without nodes of its own has nothing left to call.
    Block empty_priority;
    empty_priority.node(0, "123456", '2');
    empty_priority.put("GTNETDAY.LOG", "12-20-26\r\n");
    EXPECT_EQ(chk_allcalled(), 1);
}

// With ABS_CALLING set, the check itself turns priorities 4 and 9, and both priority settings,
// into 1. Without that, nodes of different priorities could not share one list. Only 200/010 is in
// the log, so 123/456 takes the first line; 54 bytes are the heading of 14 and one line of 40.
TEST(ChkAllcalled, AbsoluteCallingTakesEveryPriorityAsOne) {
    Block b;
    b.node(0, "123456", '4');
    b.node(1, "200010", '9');
    VARS.PRIORITY = '9';
    VARS.PRIORITY_DEPTH = '9';
    ABS_CALLING = 1;
    TOT_TAG = 2;
    b.put("GTNETDAY.LOG", dos_text("12-20-26\n200/010\n"));
    EXPECT_EQ(chk_allcalled(), 0);
    EXPECT_EQ(VARS.PRIORITY, '1');
    EXPECT_EQ(VARS.PRIORITY_DEPTH, '1');
    EXPECT_EQ(CONFIG.NODE[0].priority, '1');
    EXPECT_EQ(CONFIG.NODE[1].priority, '1');
    EXPECT_EQ(b.block(54), dos_text("CALL WINDOWS\n  123/456, 10:50-11:20 /M             \n"));
}

// The absolute phase: absolute 123/456 and 300/030 have bags, 200/010 is
// done; the log said 123/456 and 300/030 before the check.
TEST(ChkAllcalled, AbsolutePhaseCountsWhatTheCheckLeftAndLaterLines) {
    const char *const before = "12-20-26\n123/456 earlier\n300/030 earlier\n";
    struct Case {
        const char *what;
        const char *at_check; // null: no log then
        const char *now;      // null: no log now
        std::vector<std::string> done;
        std::string block;
        int want;
    } cases[] = {
        {"nothing since the check", before, before, {"200/010"}, "123/456 300/030", 0},
        {"one line since",
         before,
         "12-20-26\n123/456 earlier\n300/030 earlier\n123/456 later\n",
         {"200/010"},
         "300/030",
         0},
        {"every node since",
         before,
         "12-20-26\n123/456 earlier\n300/030 earlier\n300/030 b\n123/456 a\n",
         {"200/010"},
         "",
         1},
        {"a log MDRIVER began after the check",
         nullptr,
         "12-20-26\n300/030 a\n",
         {"200/010"},
         "123/456",
         0},
        {"a log written anew, shorter", before, "12-20-26\n300/030 a\n", {"200/010"}, "123/456", 0},
        {"no log, every node done", nullptr, nullptr, {"123/456", "200/010", "300/030"}, "", 1},
        {"no log", nullptr, nullptr, {"200/010"}, "123/456 300/030", 0},
        {"a done address spares every entry of that node",
         before,
         before,
         {"200/010", "123/456"},
         "300/030",
         0},
    };
    for (const Case &c : cases) {
        Block b;
        b.node(0, "123456", '3');
        b.node(1, "200010", '1');
        b.node(2, "300030", '2');
        TOT_TAG = 3;
        ABS_CALLING = 1;
        if (c.at_check) b.put("GTNETDAY.LOG", dos_text(c.at_check));
        // This has to run while the log of the check is in place, because lines already there must
        // not count as calls made later. The log is replaced only after it, so each row compares
        // two states of the same file.
        absolute_done(c.done);
        if (c.now)
            b.put("GTNETDAY.LOG", dos_text(c.now));
        else
            std::filesystem::remove(b.path("GTNETDAY.LOG"));
        EXPECT_EQ(chk_allcalled(), c.want) << c.what;
        std::string lines;
        // The expected addresses are seven characters with one blank between them, so a step of 8
        // lands on each: "123/456 300/030" gives 0 and 8. An empty string gives no line, and END
        // follows the heading directly.
        for (size_t at = 0; at < c.block.size(); at += 8)
            lines += "  " + c.block.substr(at, 7) + ", 10:50-11:20 /M             \n";
        const std::string want = dos_text("CALL WINDOWS\n" + lines + END38);
        EXPECT_EQ(b.block(want.size()), want) << c.what;
        // The check may neither create a log where there was none nor take away the one it read.
        EXPECT_EQ(b.exists("GTNETDAY.LOG"), c.now != nullptr) << c.what;
    }
}

// A RunBoard is used instead of Block, so no rushpoll.dat exists to be rewritten. The exit takes
// place in the child process of the death test; what the parent can see of it is the exit code and
// the files, hence the checks of the joined log on disk.
TEST(ChkAllcalledDeath, BlockMissingEndsWithTwoAndPutsTheLogBack) {
    RunBoard b;
    b.node(0, "123456", '1');
    b.put("GTNETDAY.LOG", dos_text("12-20-26\n100/100\n"));
    ASSERT_EQ(set_aside_daylog(), 0);
    b.put("GTNETDAY.LOG", dos_text("12-20-26\n123/456\n"));
    EXPECT_EXIT(chk_allcalled(), ::testing::ExitedWithCode(2), "");
    EXPECT_EQ(b.file("GTNETDAY.LOG"), dos_text("12-20-26\n100/100\n123/456\n"));
    EXPECT_FALSE(b.exists("$$GTND$$.$$$"));
    comb_gtnd();
}

TEST(CombGtnd, DayLogThenRunLinesLessTheFirst) {
    RunBoard b;
    std::string day, run = "12-20-26\n";
    for (int i = 0; i < 10; ++i)
        day += "10" + std::to_string(i) + "/001 day\n";
    // This line has 8 + 112 = 120 characters, more than the 98 that one read of the first line
    // takes. It stands after the first line and must come through whole, not cut or split.
    const std::string long_line = "300/030 " + std::string(112, 'L');
    run += "200/010 a\n" + long_line + "\n200/020 c\n";
    b.put("$$GTND$$.$$$", dos_text(day));
    b.put("GTNETDAY.LOG", dos_text(run));
    EXPECT_EQ(comb_gtnd(), 0);
    EXPECT_EQ(b.file("GTNETDAY.LOG"), dos_text(day + "200/010 a\n" + long_line + "\n200/020 c\n"));
    for (const char *gone : {"$$GTND$$.$$$", "$$TEMP$$.$$$", "$$COMB$$.$$$"})
        EXPECT_FALSE(b.exists(gone)) << gone;
}

TEST(CombGtnd, OnlyTheFirstReadOfTheRunLogIsDropped) {
    // A first line longer than 98 characters: its rest is read, and kept,
    // as a line of its own.
    RunBoard b;
    // The day's log keeps its own date line, since only the run's log loses its first read. That
    // read takes the 98 D's, and REST, left over from the same line, survives.
    b.put("$$GTND$$.$$$", dos_text("12-20-26\n100/100 day\n"));
    b.put("GTNETDAY.LOG", dos_text(std::string(98, 'D') + "REST\n200/010 a\n"));
    EXPECT_EQ(comb_gtnd(), 0);
    EXPECT_EQ(b.file("GTNETDAY.LOG"), dos_text("12-20-26\n100/100 day\nREST\n200/010 a\n"));
}

// The result 1 means that nothing was set aside, and the run's log stays as it is. With a day's
// log but no run's log the result is 0 and the day's log returns to its place unchanged.
TEST(CombGtnd, NothingSetAsideOrNoRunLog) {
    RunBoard b;
    b.put("GTNETDAY.LOG", "run\r\n");
    EXPECT_EQ(comb_gtnd(), 1);
    EXPECT_EQ(b.file("GTNETDAY.LOG"), "run\r\n");
    std::filesystem::remove(b.path("GTNETDAY.LOG"));
    b.put("$$GTND$$.$$$", "day\r\n");
    EXPECT_EQ(comb_gtnd(), 0);
    EXPECT_EQ(b.file("GTNETDAY.LOG"), "day\r\n");
}

TEST(SetAsideDaylog, PutsBackWhatAnEarlierRunLeft) {
    const std::string day = dos_text("12-20-26\n100/100 day\n");
    const std::string run = dos_text("12-20-26\n200/010 run\n");
    const std::string done = dos_text("12-20-26\n100/100 day\n200/010 run\n");
    const std::string mailer = dos_text("300/030 added after the kill\n");
    // Each row is a state of the disk in which a run can have been stopped, told by which of the
    // three files exist. The start must end in one state for all of them: everything in
    // $$GTND$$.$$$ and the other two names free. When GTNETDAY.LOG already equals the finished
    // log, the run's lines must not be added a second time; lines found after the known text are
    // kept, as in done + mailer.
    struct Case {
        const char *what;
        bool gtnd, comb;
        std::string made_from; // the run's log the finished one was made from
        bool day;              // a GTNETDAY.LOG, holding day_now
        std::string day_now, want;
    } cases[] = {
        {"killed during the calls", true, false, "", true, run, done},
        {"killed before the finished log took its place", true, true, run, true, run, done},
        {"the same, and a mailer wrote a line since", true, true, run, true, run + mailer,
         done + mailer},
        {"killed after it took its place", true, true, run, true, done, done},
        {"killed before it went, a mailer wrote since", false, true, run, true, done + mailer,
         done + mailer},
        {"made without a run's log, none there now", false, true, "", false, "", done},
    };
    for (const Case &c : cases) {
        RunBoard b;
        if (c.gtnd) b.put("$$GTND$$.$$$", day);
        // The finished log carries a mark tied to the run's log it was made from. The start can
        // thus tell a GTNETDAY.LOG that has only grown since from one with other contents.
        if (c.comb) b.put("$$COMB$$.$$$", combined_file(done, c.made_from));
        if (c.day) b.put("GTNETDAY.LOG", c.day_now);
        ASSERT_EQ(set_aside_daylog(), 0) << c.what;
        EXPECT_FALSE(b.exists("GTNETDAY.LOG")) << c.what;
        EXPECT_FALSE(b.exists("$$COMB$$.$$$")) << c.what;
        EXPECT_EQ(b.file("$$GTND$$.$$$"), c.want) << c.what;
        std::filesystem::remove(b.path("$$GTND$$.$$$"));
        comb_gtnd();
    }
}

// A finished log the program cannot tell is its own, or a GTNETDAY.LOG it
// cannot account for, stays as it is; the start names it and goes no
// further.
TEST(SetAsideDaylog, KeepsWhatItCannotTellIsItsOwn) {
    const std::string done = dos_text("12-20-26\n100/100 day\n200/010 run\n");
    const std::string run = dos_text("12-20-26\n200/010 run\n");
    // Ten bytes off the end damage the mark and leave the log's text alone; the X at index 3 does
    // the reverse and changes the date line under an intact mark. Both must be refused as "not a
    // whole log".
    std::string cut = combined_file(done, run);
    cut.resize(cut.size() - 10);
    std::string wrong = combined_file(done, run);
    wrong[3] = 'X';
    struct Case {
        const char *what;
        std::string comb, day_now;
        const char *named, *why;
    } cases[] = {
        {"planted, without a mark", "12-20-26\r\n999/999 planted\r\n", run, "$$COMB$$.$$$",
         "not a whole log"},
        {"its mark cut short", cut, run, "$$COMB$$.$$$", "not a whole log"},
        {"its log changed after it was made", wrong, run, "$$COMB$$.$$$", "not a whole log"},
        {"GTNETDAY.LOG written anew since", combined_file(done, run),
         dos_text("12-21-26\n400/040 other\n"), "GTNETDAY.LOG", "changed since"},
    };
    for (const Case &c : cases) {
        RunBoard b;
        b.put("$$GTND$$.$$$", dos_text("12-20-26\n100/100 day\n"));
        b.put("$$COMB$$.$$$", c.comb);
        b.put("GTNETDAY.LOG", c.day_now);
        // The result 2 means that the start refuses to go on. All three files are then compared
        // byte for byte, because a refusal that had already moved or joined something could lose
        // lines.
        EXPECT_EQ(set_aside_daylog(), 2) << c.what;
        EXPECT_EQ(b.file("$$COMB$$.$$$"), c.comb) << c.what;
        EXPECT_EQ(b.file("GTNETDAY.LOG"), c.day_now) << c.what;
        EXPECT_EQ(b.file("$$GTND$$.$$$"), dos_text("12-20-26\n100/100 day\n")) << c.what;
        ::testing::internal::CaptureStdout();
        // say_comb_failure takes no arguments: it reports what the last failed call left behind,
        // so it has to follow that call directly. The text must name the file with its full path
        // and give the reason.
        say_comb_failure();
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(b.path(c.named)), std::string::npos) << c.what << ": " << out;
        EXPECT_NE(out.find(c.why), std::string::npos) << c.what << ": " << out;
    }
    // A link in its place is never read through.
    RunBoard b;
    // The target is a well-formed finished log, so its contents give no ground for refusal; the
    // link itself must be the reason. The link stays in place and no GTNETDAY.LOG is made from
    // what it points to.
    b.put("OUTSIDE", combined_file(done, ""));
    std::filesystem::create_symlink(b.path("OUTSIDE"), b.path("$$COMB$$.$$$"));
    EXPECT_EQ(set_aside_daylog(), 2);
    EXPECT_TRUE(std::filesystem::is_symlink(b.path("$$COMB$$.$$$")));
    EXPECT_FALSE(b.exists("GTNETDAY.LOG"));
}

// Joining works on bytes: a Ctrl-Z (0x1a) inside a log is kept, and only one at the very end is
// dropped. A last line without its line end gets CR LF first, or 888/888 09:00-09:11 would run
// into the 123/456 after it. Literals are split after \x1a because a hex escape takes in all hex
// digits that follow, so "\x1a200" would be read as one escape.
TEST(CombGtnd, KeepsEveryByteOfBothLogs) {
    struct Case {
        const char *what;
        std::string day, run, want;
    } cases[] = {
        {"a Ctrl-Z inside the day's log and what follows it",
         "100/100 a\r\n\x1a"
         "200/200 b\r\n",
         "12-20-26\r\n300/030 c\r\n",
         "100/100 a\r\n\x1a"
         "200/200 b\r\n300/030 c\r\n"},
        {"the DOS end mark at the very end goes", "100/100 a\r\n\x1a", "12-20-26\r\n300/030 c\r\n",
         "100/100 a\r\n300/030 c\r\n"},
        {"a last line without its line end is ended first", "888/888 09:00-09:11",
         "12-20-26\r\n123/456 10:50-11:20\r\n", "888/888 09:00-09:11\r\n123/456 10:50-11:20\r\n"},
        {"the run's last line without its line end (MDRIVER stopped mid-line) is ended",
         "100/100 a\r\n", "12-20-26\r\n123/456 10:00-10:05 Mail exch",
         "100/100 a\r\n123/456 10:00-10:05 Mail exch\r\n"},
        {"a bare LF ends a line", "100/100 a\n", "12-20-26\r\n300/030 c\r\n",
         "100/100 a\n300/030 c\r\n"},
        {"an empty day's log", "", "12-20-26\r\n300/030 c\r\n", "300/030 c\r\n"},
        {"a run's log of its date line alone", "100/100 a\r\n", "12-20-26\r\n", "100/100 a\r\n"},
        {"a Ctrl-Z inside the run's log", "100/100 a\r\n",
         "12-20-26\r\n1\x1a"
         "2\r\n\x1a",
         "100/100 a\r\n1\x1a"
         "2\r\n"},
    };
    for (const Case &c : cases) {
        RunBoard b;
        b.put("$$GTND$$.$$$", c.day);
        b.put("GTNETDAY.LOG", c.run);
        EXPECT_EQ(comb_gtnd(), 0) << c.what;
        EXPECT_EQ(b.file("GTNETDAY.LOG"), c.want) << c.what;
        EXPECT_FALSE(b.exists("$$GTND$$.$$$")) << c.what;
    }
}

TEST(CombGtnd, AFailureLeavesBothFilesAsTheyWere) {
    struct Case {
        const char *what, *file;
        // Each function breaks one step of the joining after both logs are written: reading the
        // day's log, reading the run's log, or writing the new one. A directory under the file's
        // name makes opening or reading it fail whatever the permissions are.
        void (*spoil)(const RunBoard &);
        const char *reason = "Is a directory";
    } cases[] = {
        {"the set-aside log cannot be read", "$$GTND$$.$$$",
         [](const RunBoard &b) {
             std::filesystem::remove(b.path("$$GTND$$.$$$"));
             std::filesystem::create_directory(b.path("$$GTND$$.$$$"));
         }},
        {"the run's log cannot be read", "GTNETDAY.LOG",
         [](const RunBoard &b) {
             std::filesystem::remove(b.path("GTNETDAY.LOG"));
             std::filesystem::create_directory(b.path("GTNETDAY.LOG"));
         }},
        {"the new log cannot be written", "$$COMB$$.$$$",
         [](const RunBoard &) {
             // A disk that takes no more than a few bytes a file.
             std::signal(SIGXFSZ, SIG_IGN);
             // Eight bytes are fewer than the 13 of the day's log, so the write fails partway.
             // SIGXFSZ is ignored first, since by default it would end the test process; ignored,
             // it lets the write return the error "File too large". Only the soft limit is
             // lowered, so it can be raised again.
             const rlimit small{8, RLIM_INFINITY};
             setrlimit(RLIMIT_FSIZE, &small);
         },
         "File too large"},
    };
    for (const Case &c : cases) {
        RunBoard b;
        b.put("$$GTND$$.$$$", "100/100 day\r\n");
        b.put("GTNETDAY.LOG", "12-20-26\r\n200/010 run\r\n");
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        c.spoil(b);
        EXPECT_EQ(comb_gtnd(), 2) << c.what;
        for (const char *name : {"$$GTND$$.$$$", "GTNETDAY.LOG"}) {
            // The file that was replaced by a directory has no text to compare; the other one must
            // be untouched.
            if (std::filesystem::is_directory(b.path(name))) continue;
            EXPECT_EQ(b.file(name),
                      name[0] == '$' ? "100/100 day\r\n" : "12-20-26\r\n200/010 run\r\n")
                << c.what;
        }
        EXPECT_FALSE(b.exists("$$COMB$$.$$$")) << c.what;
        // A start after it refuses to go on rather than lose the day.
        EXPECT_EQ(set_aside_daylog(), 2) << c.what;
        // The limit is lifted before the output is captured, because gtest captures into a
        // temporary file and the message would be cut off after 8 bytes. It comes after
        // set_aside_daylog, which has to meet the same failure as comb_gtnd.
        setrlimit(RLIMIT_FSIZE, &old);
        // The message names the file and the reason.
        ::testing::internal::CaptureStdout();
        say_comb_failure();
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(b.path(c.file)), std::string::npos) << c.what << ": " << out;
        EXPECT_NE(out.find(c.reason), std::string::npos) << c.what << ": " << out;
    }
}

TEST(SetAsideDaylog, ALogThatCannotBeReadIsNotSetAside) {
    RunBoard b;
    std::filesystem::create_directory(b.path("GTNETDAY.LOG"));
    // Here the result is 3, not the 2 of a failed joining: no earlier run left anything, and the
    // day's log itself cannot be read. Nothing may appear under $$GTND$$.$$$, or the next start
    // would take it for a day's log.
    EXPECT_EQ(set_aside_daylog(), 3);
    EXPECT_TRUE(std::filesystem::is_directory(b.path("GTNETDAY.LOG")));
    EXPECT_FALSE(b.exists("$$GTND$$.$$$"));
}

} // namespace
