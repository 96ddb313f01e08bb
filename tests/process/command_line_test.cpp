// The command line at process level: which nodes reach MDRIVER's routing
// file, with which marks and closing times, for each form of argument.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board.h"
#include "support/slow_test.h"

namespace {

// Configuration n holds 00n/00n at entry 0; configurations 1 and 3 hold
// 123/456 at entries 2 and 5, and 12 /456 (a net of two characters) at 7.
void fill(Board &b) {
    for (int n = 1; n <= 9; ++n) {
        std::string id = "00" + std::to_string(n) + "00" + std::to_string(n);
        set_node(b.cfg[n - 1], 0, id.c_str(), '1');
        set_text(b.cfg[n - 1].DO_MDIST, "N");
    }
    for (int n : {0, 2}) {
        set_node(b.cfg[n], 2, "123456", '1');
        set_node(b.cfg[n], 5, "123456", '1');
        set_node(b.cfg[n], 7, "12 456", '1');
    }
    // Every node answers its first call: one MDRIVER start.
    b.scenario("001/001 answer\n003/003 answer\n123/456 answer\n123/456 answer\n");
}

RP_SLOW_TEST(CommandLine, ConfigurationSelection) {
    NEED_FAKETIME();
    struct Case {
        const char *args;
        const char *node; // the node MDRIVER is handed
    };
    for (const Case &c : {Case{"/c3 003/003", "003/003"}, Case{"-C3 003/003", "003/003"},
                          Case{"/C3 003/003", "003/003"},
                          // tags stay on their positions: entry 0 of configuration 3
                          Case{"001/001 /C3", "003/003"}, Case{"/C3 /Cx 003/003", "003/003"},
                          Case{"/C3 /C 003/003", "003/003"}}) {
        Board b;
        fill(b);
        Result r = b.run(c.args);
        EXPECT_EQ(r.status, 0) << c.args << "\n" << r.out;
        const std::string dat = b.record("RUSHPOLL.1");
        EXPECT_TRUE(has(dat, std::string("  ") + c.node + ", 11:00-11:30")) << c.args << "\n"
                                                                            << dat;
        EXPECT_EQ(b.record("MDRIVER.N"), "1\n") << c.args;
    }
}

// One run of 123/456 given as `args`: busy on the first call while a bag
// for it waits, answering on a second. Only an absolute node gets that
// second call (after the count-down of message 4).
struct MarkRun {
    std::string dat;
    int starts;
    int spares;
    std::string out;
};
MarkRun run_marks(const char *args) {
    Board b;
    fill(b);
    set_text(b.cfg[0].MAX_CALL, "  1");
    b.bag("MAILOUT", "G0ABC456.123");
    b.scenario("123/456 busy 20\n123/456 busy\n123/456 answer 1\n");
    Result r = b.run(args);
    EXPECT_EQ(r.status, 0) << args << "\n" << r.out;
    MarkRun m{b.record("RUSHPOLL.1"), std::stoi(b.record("MDRIVER.N")), 0,
              r.out + b.record("CALLS")};
    const std::string spare = std::string(38, ' ') + "\r\n";
    for (size_t at = m.dat.find(spare); at != std::string::npos; at = m.dat.find(spare, at + 1))
        ++m.spares;
    // Both entries of 123/456, and nothing else, in the first block.
    const std::string line = node_line("123/456", "11:00-11:30");
    EXPECT_EQ(m.dat.substr(0, m.dat.find("END")), dos_text("CALL WINDOWS\n" + line + line)) << args;
    return m;
}

RP_SLOW_TEST(CommandLine, AbsoluteMarkUpperCase) {
    MarkRun m = run_marks("123/456A");
    EXPECT_EQ(m.starts, 2) << m.out;
}
RP_SLOW_TEST(CommandLine, AbsoluteMarkLowerCase) {
    MarkRun m = run_marks("123/456a");
    EXPECT_EQ(m.starts, 2) << m.out;
}

TEST(CommandLine, PlainTagAndATagGivenTwice) {
    MarkRun once = run_marks("123/456");
    MarkRun twice = run_marks("123/456 123/456");
    EXPECT_EQ(once.starts, 1);
    EXPECT_EQ(twice.starts, 1);
    // A node given twice counts twice: two more spare lines.
    EXPECT_EQ(twice.spares, once.spares + 2);
}

TEST(CommandLine, ArgumentsThatTagNothingStartNoRun) {
    NEED_FAKETIME();
    for (const char *args : {"12/456", "123/45", "999/999", "hello /X", "   /   "}) {
        Board b;
        fill(b);
        b.run(std::string("'") + args + "'");
        EXPECT_FALSE(b.exists("STANDIN/MDRIVER.N")) << args;
    }
}

TEST(CommandLine, NetOfTwoCharactersWithItsBlank) {
    NEED_FAKETIME();
    Board b;
    fill(b);
    b.scenario("12 /456 answer\n");
    Result r = b.run("'12 /456'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(b.record("RUSHPOLL.1"), "  12 /456, 11:00-11:30")) << b.record("RUSHPOLL.1");
}

RP_SLOW_TEST(CommandLine, EndingTimeWithOrWithoutLeadingZero) {
    NEED_FAKETIME();
    std::vector<std::string> cmds;
    for (const char *t : {"/T:9:30", "/T:09:30"}) {
        Board b;
        fill(b);
        set_text(b.cfg[0].MAXTIME, "120");
        b.clock("08:00:00");
        Result r = b.run(std::string(t) + " 001/001");
        EXPECT_EQ(r.status, 0) << t << "\n" << r.out;
        cmds.push_back(b.record("MDRIVER.CMD"));
    }
    EXPECT_EQ(cmds[0], cmds[1]);
    EXPECT_TRUE(has(cmds[0], "8:00 09:30 09:30 /Q")) << cmds[0];
}

TEST(CommandLine, EndingTimeInThePastEndsWithFive) {
    NEED_FAKETIME();
    Board b;
    fill(b);
    Result r = b.run("001/001 /T:10:59");
    EXPECT_EQ(r.status, 5) << r.out;
    EXPECT_TRUE(has(r.out, "Precedes The Current Time")) << r.out;
    EXPECT_FALSE(b.exists("STANDIN/MDRIVER.N"));
}

} // namespace
