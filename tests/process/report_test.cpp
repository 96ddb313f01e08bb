// The report at the end of a run and the log, on whole runs of the built
// program: reached, unreached, bags left, and the ways a run ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "board.h"
#include "support/slow_test.h"

namespace {

// 100/001 answers, 100/002 never does, absolute 100/003 stays busy while its
// bag waits; the second start (absolute calling) runs past the run's time.
RP_SLOW_TEST(RunReport, ReachedUnreachedAndBagLeftWhenTimeRunsOut) {
    NEED_FAKETIME();
    Board b;
    set_node(b.cfg[0], 0, "100001", '1');
    set_node(b.cfg[0], 1, "100002", '1');
    set_node(b.cfg[0], 2, "100003", '1');
    set_text(b.cfg[0].MAX_CALL, "  1");
    b.bag("MAILOUT", "G0ABC003.100");
    b.scenario("100/001 answer 1\n100/002 noanswer 1\n100/003 busy 1\n100/003 busy 60\n");
    const std::string log = b.dir / "logs/rushpoll.log";
    std::filesystem::create_directories(b.dir / "logs");
    write_file(log, "2026-12-19 23:00:00 an earlier line\n");
    b.write_config();
    Result r;
    r.status = run_shell("cd " + b.dir.path + " && " + b.env() +
                             "RUSHPOLL_LOG=logs/rushpoll.log " RP_BINARY
                             " 100/001 100/002 100/003A </dev/null 2>&1",
                         &r.out);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(b.record("MDRIVER.N"), "2\n");
    const std::string report = "Run report: configuration 1, 11:00:00 to 12:03:00, exit code 0\n"
                               "Run ended: the run's time ran out at 11:30\n"
                               "Node 100/001: reached today (11:00-11:01 Mail exchanged)\n"
                               "Node 100/002: not reached today\n"
                               "Node 100/003: not reached today; absolute, a bag still waits\n"
                               "MDRIVER started 2 times, G_UNPAK.BAT run 0 times, MDIST run 0 "
                               "times\n";
    // The report is the last thing said.
    ASSERT_GE(r.out.size(), report.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - report.size()), report) << r.out;
    // The day's log holds the one call that reached a node.
    EXPECT_EQ(b.file("GTNETDAY.LOG"), dos_text("12-20-26\n100/001 11:00-11:01 Mail exchanged\n"));

    // The log: what was there, then every line of the run, stamped.
    const std::string text = read_file(log);
    EXPECT_EQ(text.rfind("2026-12-19 23:00:00 an earlier line\n"
                         "2026-12-20 11:00:00 Building Routing File Please Stand By\n",
                         0),
              0u)
        << text;
    EXPECT_TRUE(has(text, "2026-12-20 11:03:00 Checking For ABSOLUTE Nodes Please Stand By\n"))
        << text;
    EXPECT_TRUE(has(text, "2026-12-20 12:03:00 Configured Time Has Expired\n")) << text;
    EXPECT_TRUE(has(text, "2026-12-20 12:03:00 Node 100/002: not reached today\n")) << text;
    const std::string last = "2026-12-20 12:03:00 MDRIVER started 2 times, G_UNPAK.BAT run 0 "
                             "times, MDIST run 0 times\n";
    ASSERT_GE(text.size(), last.size());
    EXPECT_EQ(text.substr(text.size() - last.size()), last) << text;
}

// A run that cannot go on ends with its code and says why, after the day's
// log is whole again; the plan of the same start fails the same way.
TEST(RunReport, FatalEndsSayWhy) {
    NEED_FAKETIME();
    struct Case {
        const char *what;
        void (*spoil)(const Board &);
        int status;
        const char *why;
        int plan_status;
    } cases[] = {
        {"routing file", [](const Board &b) { std::filesystem::remove(b.gt("ROUTING.BBS")); }, 2,
         "Run ended: stopped after \"ERROR! Unable to Open ", 2},
        {"MDRIVER", [](const Board &b) { std::filesystem::remove(b.gt("MDRIVER.COM")); }, 3,
         "Run ended: stopped after \"Unable to Execute MDRIVER.COM\" (", 3},
    };
    for (const Case &c : cases) {
        Board b;
        set_node(b.cfg[0], 0, "100001", '1');
        b.put("GTNETDAY.LOG", dos_text("12-20-26\n100/001 08:00-08:05 Mail exchanged\n"));
        c.spoil(b);
        Result r = b.run("100/001");
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out;
        EXPECT_TRUE(has(r.out, c.why)) << c.what << "\n" << r.out;
        EXPECT_TRUE(has(r.out, "exit code " + std::to_string(c.status) + "\n")) << r.out;
        EXPECT_TRUE(has(r.out, "Node 100/001: reached today (08:00-08:05 Mail exchanged)\n"))
            << c.what << "\n"
            << r.out;
        EXPECT_EQ(b.file("GTNETDAY.LOG"),
                  dos_text("12-20-26\n100/001 08:00-08:05 Mail exchanged\n"))
            << c.what;
        Result plan = b.run("--plan 100/001");
        EXPECT_EQ(plan.status, c.plan_status) << c.what << "\n" << plan.out;
    }
}

} // namespace

namespace {

// rushpoll | head: once the reader has gone the transcript is lost, but the
// run goes on to its end and puts the day's log back.
TEST(RunReport, AStandardOutputWhoseReaderHasGoneNeverStopsARun) {
    NEED_FAKETIME();
    Board b;
    set_node(b.cfg[0], 0, "100001", '1');
    b.put("GTNETDAY.LOG", dos_text("12-20-26\n100/100 08:00-08:05 Mail exchanged\n"));
    b.scenario("100/001 answer 1\n");
    b.write_config();
    const std::string status = b.dir / "status";
    run_shell("cd " + b.dir.path + " && { " + b.env() +
              RP_BINARY " 100/001 </dev/null 2>&1; echo $? >" + status +
              "; } | (exec 0<&-; sleep 1)");
    EXPECT_EQ(read_file(status), "0\n");
    EXPECT_EQ(b.record("MDRIVER.N"), "1\n");
    EXPECT_EQ(b.file("GTNETDAY.LOG"), dos_text("12-20-26\n100/100 08:00-08:05 Mail exchanged\n"
                                               "100/001 11:00-11:01 Mail exchanged\n"));
    EXPECT_FALSE(b.exists("rushpoll.dat"));
}

} // namespace
