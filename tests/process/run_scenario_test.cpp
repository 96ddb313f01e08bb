// Unattended runs of the built program against the stand-in netmail
// programs, without a terminal, the clock moved by libfaketime.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board.h"
#include "support/slow_test.h"

namespace {

// The day's log as it stands before a run, dated 12-20-26 like the clock the runs start on. The
// tests expect these bytes back unchanged, with the run's own calls added behind them and no
// second date line.
const std::string DAY_LOG = dos_text("12-20-26\n100/100 08:00-08:05 Mail exchanged\n");

std::string lines(std::initializer_list<std::string> ls) {
    std::string s;
    for (const auto &l : ls)
        s += l + "\n";
    return s;
}

// The end of MDRIVER's command line with reconsolidation on. It stops at /L so that a test can add
// the call limit: MAX_CALL "  1" gives /L1, the board's default gives /L20. Plain mode passes no
// /G and has to spell out its own line.
const char *const ARGS_TAIL = " /Q /CC /OW /G /r:rushpoll.dat /ZE /L";

// /C2 picks the second configuration, so 999/999 of the first one must turn up nowhere. Three
// starts follow: priority 1 finds 123/456 busy, priority 2 reaches 200/010, and the absolute start
// reaches 123/456 because its bag still waits.
RP_SLOW_TEST(Scenario, TypicalUnattendedRun) {
    NEED_FAKETIME();
    Board b;
    set_node(b.cfg[0], 0, "999999", '1');
    set_node(b.cfg[1], 0, "123456", '1');
    set_node(b.cfg[1], 1, "200010", '2');
    set_node(b.cfg[1], 2, "300030", '1');
    set_text(b.cfg[1].MAX_CALL, "  1");
    b.put("GTNETDAY.LOG", DAY_LOG);
    b.bag("MAILOUT", "G0ABC456.123");
    // A bag's name carries the node before the dot and the net after it, so this one is for
    // 300/030. That node is configured but not named on the command line, so its bag must stay in
    // \MAILOUT.
    b.bag("MAILOUT", "G0ABC030.300");
    // Each line is one call: the node, what it does and the minutes it takes. The two lines of
    // 123/456 are used up in turn, busy at the first start and answering at the third.
    b.scenario("123/456 busy 2\n200/010 answer mail 3\n123/456 answer 2\n");
    Result r = b.run("/C2 123/456A 200/010");
    EXPECT_EQ(r.status, 0) << r.out;

    // With two priorities to call, the first closes at 11:15 and the second at 11:30. The absolute
    // start uses the second window again, and the opening time stays 11:00 however late a start
    // is.
    const std::string args1 = std::string("11:00 11:15 11:15") + ARGS_TAIL + "1";
    const std::string args2 = std::string("11:00 11:30 11:30") + ARGS_TAIL + "1";
    EXPECT_EQ(b.record("MDRIVER.CMD"), lines({args1, args2, args2}));
    EXPECT_EQ(b.record("MDRIVER.CWD"), lines({b.dir.path, b.dir.path, b.dir.path}));

    // The block as MDRIVER found it at each start: priority 1 cut down to
    // the nodes not reached, priority 2, then the absolute node with a bag.
    const std::string L123 = node_line("123/456", "11:00-11:30");
    const std::string L200 = node_line("200/010", "11:00-11:30");
    // Each expected block is made from the one before it, so the steps must stay in this order.
    // The third argument of rewrite counts the node lines it is given, 0 for the empty text. The
    // last one stays at 4 for the whole run.
    std::string f = first_block(node_line("123/456", "11:00-11:15"), 4, SECTIONS);
    f = rewrite(f, L123, 1, 4);
    EXPECT_EQ(b.record("RUSHPOLL.1"), f);
    f = rewrite(rewrite(f, L200, 1, 4), L200, 1, 4);
    EXPECT_EQ(b.record("RUSHPOLL.2"), f);
    f = rewrite(rewrite(rewrite(f, "", 0, 4), L123, 1, 4), L123, 1, 4);
    EXPECT_EQ(b.record("RUSHPOLL.3"), f);

    // The day's lines, then the two calls MDRIVER made.
    EXPECT_EQ(b.file("GTNETDAY.LOG"), DAY_LOG + dos_text("200/010 11:02-11:05 Mail exchanged\n"
                                                         "123/456 11:05-11:07 Mail exchanged\n"));
    EXPECT_FALSE(b.exists("$$GTND$$.$$$"));
    EXPECT_FALSE(b.exists("rushpoll.dat"));
    // Only 200/010 sent mail. MDIST lists the same bag afterwards, so unpacking leaves it in
    // \MAILIN and distribution is what empties the directory.
    EXPECT_EQ(b.record("G_UNPAK.LOG"), "G_UNPAK\n  G0RCV010.200\n");
    EXPECT_EQ(b.record("MDIST.LOG"), "MDIST\n  G0RCV010.200\n");
    EXPECT_TRUE(b.files("MAILIN").empty());
    EXPECT_EQ(b.files("MAILOUT"), std::vector<std::string>{"G0ABC030.300"});
    EXPECT_TRUE(has(r.out, "Preparing To Call Priority 2 Nodes In 10 Seconds")) << r.out;
    EXPECT_TRUE(has(r.out, "MDRIVER Will Be Reloaded For ABSOLUTE Node Calling")) << r.out;
    // 2 minutes busy, 3 for 200/010 and 2 for 123/456 bring the clock from 11:00 to 11:07; the
    // announced 10 second pause does not show in it.
    EXPECT_EQ(b.now(), "2026-12-20 11:07:00\n");
}

// Mail coming in makes the run unpack it and start MDRIVER again with the nodes still unreached:
// three nodes, then two, then one. The third call brings no mail, so there is no third unpacking.
TEST(Scenario, ReconsolidationTwiceThenDone) {
    NEED_FAKETIME();
    Board b;
    set_node(b.cfg[0], 0, "100001", '1');
    set_node(b.cfg[0], 1, "100002", '1');
    set_node(b.cfg[0], 2, "100003", '1');
    b.scenario("100/001 answer mail 1\n100/002 answer mail 1\n100/003 answer 1\n");
    Result r = b.run("100/001 100/002 100/003");
    EXPECT_EQ(r.status, 0) << r.out;
    // All three command lines are the same: a restart at 11:01 or 11:02 still gives 11:00 as the
    // opening time.
    const std::string args = std::string("11:00 11:30 11:30") + ARGS_TAIL + "20";
    EXPECT_EQ(b.record("MDRIVER.CMD"), lines({args, args, args}));
    const std::string A = node_line("100/001", "11:00-11:30"),
                      B = node_line("100/002", "11:00-11:30"),
                      C = node_line("100/003", "11:00-11:30");
    std::string f = rewrite(first_block(A + B + C, 6, SECTIONS), A + B + C, 3, 6);
    EXPECT_EQ(b.record("RUSHPOLL.1"), f);
    f = rewrite(f, B + C, 2, 6);
    EXPECT_EQ(b.record("RUSHPOLL.2"), f);
    f = rewrite(f, C, 1, 6);
    EXPECT_EQ(b.record("RUSHPOLL.3"), f);
    // The second unpacking lists both bags, since the first one stays in \MAILIN until MDIST runs
    // at the end.
    EXPECT_EQ(b.record("G_UNPAK.LOG"), "G_UNPAK\n  G0RCV001.100\nG_UNPAK\n  G0RCV001.100\n"
                                       "  G0RCV002.100\n");
    // No day's log before the run: the run's log is the day's.
    EXPECT_EQ(b.file("GTNETDAY.LOG"),
              dos_text("12-20-26\n100/001 11:00-11:01 Mail exchanged\n"
                       "100/002 11:01-11:02 Mail exchanged\n100/003 11:02-11:03 Mail exchanged\n"));
    EXPECT_FALSE(b.exists("rushpoll.dat"));
    EXPECT_FALSE(has(r.out, "MDRIVER Will Be Reloaded")) << r.out;
    EXPECT_TRUE(has(b.record("MDIST.LOG"), "MDIST\n")) << r.out;
}

// With DO_RECON off each priority gets exactly one start, nothing is unpacked and no absolute
// check follows. The priorities need not be adjacent: after 2 comes 5, and they share the time as
// 11:15 and 11:30.
RP_SLOW_TEST(Scenario, PlainModePrioritiesTwoAndFive) {
    NEED_FAKETIME();
    Board b;
    set_node(b.cfg[0], 0, "200002", '2');
    set_node(b.cfg[0], 1, "500005", '5');
    set_text(b.cfg[0].DO_RECON, "N");
    b.put("GTNETDAY.LOG", DAY_LOG);
    // The last line makes the first start return 255. Plain mode must not act on it: no G_UNPAK
    // and no further start for priority 2.
    b.scenario("200/002 answer mail 4\n500/005 answer 1\nstart 1 exit 255\n");
    Result r = b.run("200/002 500/005");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(b.record("MDRIVER.CMD"),
              lines({"11:00 11:15 11:15 /Q /CC /OW /r:rushpoll.dat /ZE /L20",
                     "11:00 11:30 11:30 /Q /CC /OW /r:rushpoll.dat /ZE /L20"}));
    // Priority 2 is found by a second scan: TOT_TAG 2 + 2 + 2.
    std::string f = first_block(node_line("200/002", "11:00-11:15"), 6, SECTIONS);
    // Unlike reconsolidation, plain mode hands over the first block as it was built, with the
    // closing time 11:15 still in its node line.
    EXPECT_EQ(b.record("RUSHPOLL.1"), f);
    EXPECT_EQ(b.record("RUSHPOLL.2"), rewrite(f, node_line("500/005", "11:00-11:30"), 1, 6));
    EXPECT_FALSE(b.exists("STANDIN/G_UNPAK.LOG"));
    EXPECT_FALSE(has(r.out, "Checking For ABSOLUTE Nodes")) << r.out;
    EXPECT_EQ(b.file("GTNETDAY.LOG"), DAY_LOG + dos_text("200/002 11:00-11:04 Mail exchanged\n"
                                                         "500/005 11:04-11:05 Mail exchanged\n"));
    EXPECT_FALSE(b.exists("$$GTND$$.$$$"));
    EXPECT_FALSE(b.exists("rushpoll.dat"));
    // Mail waits in \MAILIN: MDIST runs although MDRIVER's code is not read.
    EXPECT_EQ(b.record("MDIST.LOG"), "MDIST\n  G0RCV002.200\n");
}

// The same node is listed under priorities 1 and 2. Once the first call has reached it, priority 2
// is announced but has nobody left to call, so the run ends without a second start or an absolute
// check, although the node is named with an A.
RP_SLOW_TEST(Scenario, NextPriorityAlreadyReachedEndsTheRun) {
    NEED_FAKETIME();
    Board b;
    set_node(b.cfg[0], 0, "123456", '1');
    set_node(b.cfg[0], 1, "123456", '2', "/OTHER       ");
    b.scenario("123/456 answer 1\n");
    Result r = b.run("123/456A");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(b.record("MDRIVER.N"), "1\n");
    EXPECT_TRUE(has(r.out, "Preparing To Call Priority 2")) << r.out;
    EXPECT_FALSE(has(r.out, "Checking For ABSOLUTE Nodes")) << r.out;
    EXPECT_EQ(b.file("GTNETDAY.LOG"), dos_text("12-20-26\n123/456 11:00-11:01 Mail exchanged\n"));
    EXPECT_FALSE(b.exists("rushpoll.dat"));
    EXPECT_FALSE(b.exists("STANDIN/MDIST.LOG"));
}

// One priority closing at 11:22; MDRIVER's call takes `minutes`.
Result run_until(Board &b, const char *minutes) {
    set_node(b.cfg[0], 0, "123456", '1');
    // MAXTIME is in minutes, so a start at 11:00 closes at 11:22. Calls of 22 and 23 minutes
    // therefore fall on either side of the limit.
    set_text(b.cfg[0].MAXTIME, "22 ");
    b.put("GTNETDAY.LOG", DAY_LOG);
    b.scenario(std::string("123/456 answer ") + minutes + "\n");
    return b.run("123/456");
}

// A return at exactly 11:22 is still in time: the run goes on to the absolute check.
TEST(Scenario, ReturnAtTheEndTimeGoesOn) {
    NEED_FAKETIME();
    Board b;
    Result r = run_until(b, "22");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(has(r.out, "Configured Time Has Expired")) << r.out;
    EXPECT_TRUE(has(r.out, "Checking For ABSOLUTE Nodes")) << r.out;
    EXPECT_EQ(b.file("GTNETDAY.LOG"), DAY_LOG + dos_text("123/456 11:00-11:22 Mail exchanged\n"));
    EXPECT_FALSE(b.exists("rushpoll.dat"));
}

// One minute past the end the run stops before the absolute check, still with exit code 0, and the
// late call's line must reach the day's log.
RP_SLOW_TEST(Scenario, ReturnAfterTheEndTimeEndsWithTheLogWhole) {
    NEED_FAKETIME();
    Board b;
    Result r = run_until(b, "23");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "Configured Time Has Expired")) << r.out;
    EXPECT_FALSE(has(r.out, "Checking For ABSOLUTE Nodes")) << r.out;
    EXPECT_EQ(b.file("GTNETDAY.LOG"), DAY_LOG + dos_text("123/456 11:00-11:23 Mail exchanged\n"));
    EXPECT_FALSE(b.exists("$$GTND$$.$$$"));
    EXPECT_FALSE(b.exists("rushpoll.dat")); // no end leaves it behind
}

// An absolute node that is busy at first, with `bag` in \MAILOUT.
struct AbsoluteCase {
    // Null puts no bag for the node into \MAILOUT.
    const char *bag;
    // Whether MDRIVER is expected to start a second time for the absolute node.
    bool recalled;
};

// The first call is busy from 11:00 to 11:01. Only a bag waiting for 123/456 leads to a second
// start, which reaches the node from 11:01 to 11:02.
void absolute_run(const AbsoluteCase &c) {
    Board b;
    set_node(b.cfg[0], 0, "123456", '1');
    set_text(b.cfg[0].MAX_CALL, "  1");
    if (c.bag) b.bag("MAILOUT", c.bag);
    // Net and node are swapped here: this bag is for 456/123. It must neither cause a second start
    // nor leave \MAILOUT, which catches a match that mixes up the two halves of the name.
    b.bag("MAILOUT", "G0ABC123.456");
    b.scenario("123/456 busy 1\n123/456 answer 1\n");
    Result r = b.run("123/456A");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(b.record("MDRIVER.N"), c.recalled ? "2\n" : "1\n");
    EXPECT_EQ(has(r.out, "MDRIVER Will Be Reloaded"), c.recalled) << r.out;
    if (c.recalled) {
        const std::string L = node_line("123/456", "11:00-11:30");
        std::string f = rewrite(first_block(L, 2, SECTIONS), L, 1, 2);
        EXPECT_EQ(b.record("RUSHPOLL.1"), f);
        // Before the absolute start the block is rewritten twice more, both times with the same
        // node line.
        EXPECT_EQ(b.record("RUSHPOLL.2"), rewrite(rewrite(f, L, 1, 2), L, 1, 2));
        EXPECT_EQ(b.files("MAILOUT"), std::vector<std::string>{"G0ABC123.456"});
    }
    // Only the call that reached the node; no log when none did.
    if (c.recalled)
        EXPECT_EQ(b.file("GTNETDAY.LOG"),
                  dos_text("12-20-26\n123/456 11:01-11:02 Mail exchanged\n"));
    else
        EXPECT_FALSE(b.exists("GTNETDAY.LOG"));
    EXPECT_FALSE(b.exists("rushpoll.dat"));
    EXPECT_FALSE(b.exists("STANDIN/MDIST.LOG")); // no mail came in
}

RP_SLOW_TEST(Scenario, AbsoluteWithG0Bag) {
    NEED_FAKETIME();
    absolute_run({"G0XYZ456.123", true});
}
// A bag whose name begins with B0 counts as waiting mail just as a G0 bag does.
RP_SLOW_TEST(Scenario, AbsoluteWithOnlyB0Bag) {
    NEED_FAKETIME();
    absolute_run({"B0XYZ456.123", true});
}
// Only the swapped bag lies in \MAILOUT, so the busy node is not called again and no day's log
// comes into being.
TEST(Scenario, AbsoluteWithoutBag) {
    NEED_FAKETIME();
    absolute_run({nullptr, false});
}

// GTNET.LOG of today: 123/456 called in, 200/010 was called.
const std::string GTNET_LOG = dos_text("12-19 23:10   CONNECT 9600\n"
                                       "                HOST ID: 300/030\n"
                                       "12-20 09:00   ANSWER 14400\n"
                                       "                ACCEPT ID: 123/456\n"
                                       "12-20 09:30   CONNECT 9600\n"
                                       "                HOST ID: 200/010\n");

// With /NC and no nodes named, the log decides who is called. A node that called in (ACCEPT ID)
// counts as connected just like one that was called (HOST ID), so nobody is left and MDRIVER never
// starts.
TEST(Scenario, NotConnectedTodayWithEveryNodeReached) {
    NEED_FAKETIME();
    Board b;
    set_node(b.cfg[0], 0, "123456", '1');
    set_node(b.cfg[0], 1, "200010", '2');
    b.put("GTNET.LOG", GTNET_LOG);
    Result r = b.run("/NC");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "Searching GTNET.LOG")) << r.out;
    EXPECT_TRUE(has(r.out, "All Configured NET/NODEs Appear To Have Been Connected")) << r.out;
    EXPECT_FALSE(b.exists("STANDIN/MDRIVER.N"));
    EXPECT_FALSE(b.exists("rushpoll.dat"));
    EXPECT_EQ(read_file(b.gt("KORVALE/RUSHPOLL.CNF")).size(), 9036u);
}

// 300/030 is in the log too, but under 12-19: a connection of the day before does not count, so it
// is the only node called.
TEST(Scenario, NotConnectedTodayCallsTheOthers) {
    NEED_FAKETIME();
    Board b;
    set_node(b.cfg[0], 0, "123456", '1');
    set_node(b.cfg[0], 1, "300030", '1');
    set_node(b.cfg[0], 2, "200010", '1');
    b.put("GTNET.LOG", GTNET_LOG);
    b.scenario("300/030 answer 1\n");
    Result r = b.run("/NC");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(b.record("MDRIVER.N"), "1\n");
    const std::string L = node_line("300/030", "11:00-11:30");
    EXPECT_EQ(b.record("RUSHPOLL.1"), rewrite(first_block(L, 2, SECTIONS), L, 1, 2));
    EXPECT_EQ(b.file("GTNETDAY.LOG"), dos_text("12-20-26\n300/030 11:00-11:01 Mail exchanged\n"));
}

TEST(Scenario, KilledRunLosesNoLineOfTheDaysLog) {
    NEED_FAKETIME();
    Board b;
    set_node(b.cfg[0], 0, "123456", '1');
    set_node(b.cfg[0], 1, "200010", '1');
    set_text(b.cfg[0].MAX_CALL, "  1");
    b.put("GTNETDAY.LOG", DAY_LOG);
    // The hang holds MDRIVER after 123/456 has been reached and 200/010 found busy, so the kill
    // falls at a known point: one call made, the run not ended. The last line is left for the
    // second run.
    b.scenario("123/456 answer 2\n200/010 busy\nstart 1 hang\n200/010 answer 1\n");
    b.write_config();
    std::string out;
    // Waits up to 30 seconds (300 times 0.1) for the mark that MDRIVER hangs, then kills the
    // program alone. Its output goes to first.out, so that only the exit code echoed by the shell
    // is left to compare: 128 + 9 = 137.
    const int status = run_shell(
        "cd " + b.dir.path + " && { " + b.env() + RP_BINARY " 123/456 200/010 </dev/null " +
            ">first.out 2>&1 & pid=$!; i=0; while [ ! -e GT/STANDIN/MDRIVER.HANG ] && " +
            "[ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done; kill -9 $pid; wait $pid; " +
            "echo $?; sleep 0.5; }",
        &out);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(out, "137\n");
    // The file a whole run removes is still there after the kill; the next run has to take it up.
    EXPECT_TRUE(b.exists("$$GTND$$.$$$"));

    Result r = b.run("200/010");
    EXPECT_EQ(r.status, 0) << r.out;
    // The second run must bring together three parts in order: the lines from before, the call
    // made by the killed run and its own call.
    EXPECT_EQ(b.file("GTNETDAY.LOG"), DAY_LOG + dos_text("123/456 11:00-11:02 Mail exchanged\n"
                                                         "200/010 11:02-11:03 Mail exchanged\n"));
    EXPECT_FALSE(b.exists("$$GTND$$.$$$"));
    EXPECT_FALSE(b.exists("$$TEMP$$.$$$"));
    EXPECT_FALSE(b.exists("rushpoll.dat"));
}

TEST(Scenario, MdriverThatCannotBeStartedEndsWithThree) {
    NEED_FAKETIME();
    struct Case {
        const char *do_recon, *text;
    } cases[] = {{"Y", "\nUnable to Execute MDRIVER.COM\n"},
                 {"N", "\nUnable to Execute MDRIVER.COM\n"}};
    for (const Case &c : cases) {
        Board b;
        set_node(b.cfg[0], 0, "123456", '1');
        set_text(b.cfg[0].DO_RECON, c.do_recon);
        b.put("GTNETDAY.LOG", DAY_LOG);
        // The file stays in place but loses its execute permission, so it is found and yet cannot
        // be started, not even by root. Both modes must end with 3 and put the day's log back.
        std::filesystem::permissions(b.gt("MDRIVER.COM"), std::filesystem::perms::owner_read |
                                                              std::filesystem::perms::owner_write);
        Result r = b.run("123/456");
        EXPECT_EQ(r.status, 3) << r.out;
        EXPECT_TRUE(has(r.out, c.text)) << c.do_recon << "\n" << r.out;
        EXPECT_EQ(b.file("GTNETDAY.LOG"), DAY_LOG) << c.do_recon;
        EXPECT_FALSE(b.exists("$$GTND$$.$$$")) << c.do_recon;
    }
}

RP_SLOW_TEST(Scenario, PriorityTimeExpiredTakesUpTheNextPriority) {
    NEED_FAKETIME();
    Board b;
    set_node(b.cfg[0], 0, "100001", '1');
    set_node(b.cfg[0], 1, "200002", '2');
    // Priority 1 closes at 11:15; its node sends mail and MDRIVER returns
    // 255 at 11:16: that exit code no longer counts.
    b.scenario("100/001 answer mail 16\n200/002 answer 1\n");
    Result r = b.run("100/001 200/002");
    EXPECT_EQ(r.status, 0) << r.out;
    // The second priority's window also opens at 11:00 on the command line, though its call only
    // begins at 11:16.
    EXPECT_EQ(b.record("MDRIVER.CMD"),
              lines({std::string("11:00 11:15 11:15") + ARGS_TAIL + "20",
                     std::string("11:00 11:30 11:30") + ARGS_TAIL + "20"}));
    EXPECT_TRUE(has(r.out, "This Priorities Configured Time Has Expired")) << r.out;
    EXPECT_TRUE(has(r.out, "Preparing To Call Priority 2 Nodes In 10 Seconds")) << r.out;
    EXPECT_FALSE(b.exists("STANDIN/G_UNPAK.LOG"));
    EXPECT_EQ(b.file("GTNETDAY.LOG"), dos_text("12-20-26\n100/001 11:00-11:16 Mail exchanged\n"
                                               "200/002 11:16-11:17 Mail exchanged\n"));
    // The mail waiting in \MAILIN is distributed all the same.
    EXPECT_EQ(b.record("MDIST.LOG"), "MDIST\n  G0RCV001.100\n");
}

TEST(Scenario, LongGtpath) {
    NEED_FAKETIME();
    Board b;
    // Move the board under a directory name of 200 characters.
    const std::string deep = b.dir / std::string(200, 'd');
    std::filesystem::create_directory(deep);
    std::filesystem::rename(b.dir / "GT", deep + "/GT");
    set_node(b.cfg[0], 0, "123456", '1');
    b.scenario("123/456 answer 1\n");
    std::string bytes;
    // The configuration file is the raw records one after another. It is written by hand because
    // the board's own helpers still point at the place it was moved from.
    for (const CRASH_CFG &c : b.cfg)
        bytes.append(reinterpret_cast<const char *>(&c), sizeof c);
    write_file(deep + "/GT/KORVALE/RUSHPOLL.CNF", bytes);
    write_file(deep + "/GT/STANDIN/SCENARIO", "123/456 answer 1\n");
    std::string env = b.env();
    // Swaps only the value of GTPATH: 7 skips "GTPATH=", and the 4 added to the directory's length
    // covers "/GT/". Both must follow any change to how env() writes the variable.
    env.replace(env.find("GTPATH=") + 7, b.dir.path.size() + 4, deep + "/GT/");
    std::string out;
    const int status =
        run_shell("cd " + b.dir.path + " && " + env + RP_BINARY " 123/456 </dev/null 2>&1", &out);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(read_file(deep + "/GT/STANDIN/MDRIVER.N"), "1\n") << out;
    EXPECT_EQ(read_file(deep + "/GT/GTNETDAY.LOG"),
              dos_text("12-20-26\n123/456 11:00-11:01 Mail exchanged\n"));
}

} // namespace
