// The day's log of reconsolidation runs with absolute calling: after the run
// (and after a kill and the next start) it holds the day's lines and then
// every line MDRIVER wrote, in order, and nothing else; the blocks MDRIVER
// is given and its command lines are those of the absolute phase as ever.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "board.h"
#include "support/slow_test.h"

namespace {

const std::string DAY_LOG = dos_text("12-20-26\n100/100 08:00-08:05 Mail exchanged\n");
const std::string ARGS = "11:00 11:30 11:30 /Q /CC /OW /G /r:rushpoll.dat /ZE /L1\n";
const std::string A = node_line("100/001", "11:00-11:30"), B = node_line("100/002", "11:00-11:30"),
                  C = node_line("100/003", "11:00-11:30");

std::string exchanged(const char *addr, const char *window) {
    return dos_text(std::string(addr) + " " + window + " Mail exchanged\n");
}

// The report's node lines and tally, the last thing a run says.
std::string report_tail(const std::string &out) {
    const size_t at = out.find("\nNode ", out.rfind("Run ended: "));
    return at == std::string::npos ? "" : out.substr(at + 1);
}

// 100/001 answers, 100/002 never does, absolute 100/003 is busy once; one
// call per node and start.
Board &three_nodes(Board &b, bool bag) {
    set_node(b.cfg[0], 0, "100001", '1');
    set_node(b.cfg[0], 1, "100002", '1');
    set_node(b.cfg[0], 2, "100003", '1');
    set_text(b.cfg[0].MAX_CALL, "  1");
    b.put("GTNETDAY.LOG", DAY_LOG);
    if (bag) b.bag("MAILOUT", "G0XYZ003.100");
    return b;
}

RP_SLOW_TEST(AbsoluteLog, BagCalledAgainAndASecondRunTheSameDay) {
    NEED_FAKETIME();
    Board b;
    three_nodes(b, true);
    b.scenario("100/001 answer 1\n100/002 noanswer 1\n100/003 busy 1\n100/003 answer 1\n"
               "100/001 answer 1\n100/002 noanswer 1\n");
    Result r = b.run("100/001 100/002 100/003A");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(b.record("MDRIVER.CMD"), ARGS + ARGS);
    std::string f = rewrite(first_block(A + B + C, 6, SECTIONS), A + B + C, 3, 6);
    EXPECT_EQ(b.record("RUSHPOLL.1"), f);
    EXPECT_EQ(b.record("RUSHPOLL.2"), rewrite(rewrite(f, C, 1, 6), C, 1, 6));
    const std::string first =
        DAY_LOG + exchanged("100/001", "11:00-11:01") + exchanged("100/003", "11:03-11:04");
    EXPECT_EQ(b.file("GTNETDAY.LOG"), first);
    EXPECT_EQ(report_tail(r.out),
              "Node 100/001: reached today (11:00-11:01 Mail exchanged)\n"
              "Node 100/002: not reached today\n"
              "Node 100/003: reached today (11:03-11:04 Mail exchanged); absolute, no bag waits\n"
              "MDRIVER started 2 times, G_UNPAK.BAT run 0 times, MDIST run 0 times\n")
        << r.out;

    // Later the same day: the first run's lines count, its unreached node
    // is not taken for reached.
    b.clock("12:00:00");
    r = b.run("100/001 100/002");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(b.file("GTNETDAY.LOG"), first + exchanged("100/001", "12:00-12:01"));
    EXPECT_EQ(report_tail(r.out),
              "Node 100/001: reached today (11:00-11:01 Mail exchanged)\n"
              "Node 100/002: not reached today\n"
              "MDRIVER started 1 time, G_UNPAK.BAT run 0 times, MDIST run 0 times\n")
        << r.out;
}

TEST(AbsoluteLog, NoBagNoSecondStart) {
    NEED_FAKETIME();
    Board b;
    three_nodes(b, false);
    b.scenario("100/001 answer 1\n100/002 noanswer 1\n100/003 busy 1\n");
    Result r = b.run("100/001 100/002 100/003A");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(b.record("MDRIVER.CMD"), ARGS);
    EXPECT_EQ(b.record("RUSHPOLL.1"),
              rewrite(first_block(A + B + C, 6, SECTIONS), A + B + C, 3, 6));
    EXPECT_EQ(b.file("GTNETDAY.LOG"), DAY_LOG + exchanged("100/001", "11:00-11:01"));
    EXPECT_TRUE(has(r.out, "Node 100/003: not reached today; absolute, no bag waits\n")) << r.out;
}

// Absolute 100/001 is reached with mail in the first start, and G_UNPAK.BAT
// leaves a reply for it in \MAILOUT: its earlier line does not count in
// the absolute phase, it is called again.
RP_SLOW_TEST(AbsoluteLog, ReachedEarlierWithABagStillWaitingIsCalledAgain) {
    NEED_FAKETIME();
    Board b;
    set_node(b.cfg[0], 0, "100001", '1');
    set_node(b.cfg[0], 1, "100002", '1');
    set_text(b.cfg[0].MAX_CALL, "  1");
    b.put("GTNETDAY.LOG", DAY_LOG);
    b.bag("MAILOUT", "G0XYZ001.100");
    b.put("G_UNPAK.BAT", "#!/bin/sh\n: >\"$PWD/MAILOUT/G0NEW001.100\"\n");
    std::filesystem::permissions(b.gt("G_UNPAK.BAT"), std::filesystem::perms::owner_all);
    b.scenario("100/001 answer mail 1\n100/002 noanswer 1\n100/001 answer 1\n");
    Result r = b.run("100/001A 100/002");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(b.record("MDRIVER.CMD"), ARGS + ARGS + ARGS);
    std::string f = rewrite(first_block(A + B, 4, SECTIONS), A + B, 2, 4);
    EXPECT_EQ(b.record("RUSHPOLL.1"), f);
    f = rewrite(rewrite(f, B, 1, 4), B, 1, 4);
    EXPECT_EQ(b.record("RUSHPOLL.2"), f);
    EXPECT_EQ(b.record("RUSHPOLL.3"), rewrite(rewrite(f, A, 1, 4), A, 1, 4));
    EXPECT_EQ(b.file("GTNETDAY.LOG"),
              DAY_LOG + exchanged("100/001", "11:00-11:01") + exchanged("100/001", "11:02-11:03"));
    EXPECT_TRUE(has(r.out, "Node 100/002: not reached today\n")) << r.out;
}

// Killed while MDRIVER calls the absolute node: the next start puts back
// what MDRIVER had written.
RP_SLOW_TEST(AbsoluteLog, KilledInTheAbsolutePhase) {
    NEED_FAKETIME();
    Board b;
    three_nodes(b, true);
    b.scenario("100/001 answer 1\n100/002 noanswer 1\n100/003 busy 1\n100/003 answer 1\n"
               "start 2 hang\n100/002 noanswer 1\n");
    b.write_config();
    std::string out;
    const int status = run_shell(
        "cd " + b.dir.path + " && { " + b.env() + RP_BINARY " 100/001 100/002 100/003A " +
            "</dev/null >first.out 2>&1 & pid=$!; i=0; while [ ! -e GT/STANDIN/MDRIVER.HANG ] " +
            "&& [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done; kill -9 $pid; wait $pid; " +
            "echo $?; sleep 0.5; }",
        &out);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(out, "137\n");
    EXPECT_EQ(
        b.record("RUSHPOLL.2"),
        rewrite(rewrite(rewrite(first_block(A + B + C, 6, SECTIONS), A + B + C, 3, 6), C, 1, 6), C,
                1, 6));

    Result r = b.run("100/002");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(b.file("GTNETDAY.LOG"),
              DAY_LOG + exchanged("100/001", "11:00-11:01") + exchanged("100/003", "11:03-11:04"));
    EXPECT_TRUE(has(r.out, "Node 100/002: not reached today\n")) << r.out;
    for (const char *gone : {"$$GTND$$.$$$", "$$COMB$$.$$$", "$$TEMP$$.$$$", "rushpoll.dat"})
        EXPECT_FALSE(b.exists(gone)) << gone;
}

} // namespace
