// The run's fatal ends: the exact console text, the exit code, and the day's
// log put back together on the way out.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "pc/machine/bios.h"
#include "run/bags.h"
#include "run/callblock.h"
#include "run/daylog.h"
#include "run/files.h"
#include "run/mdriver.h"
#include "run/netlog.h"
#include "run/route.h"
#include "run_board.h"

namespace {

// Runs `f` with standard output (where the console writes without a
// terminal) going to the host file `out`.
template <class F> void console_to(const std::string &out, F f) {
    if (!std::freopen(out.c_str(), "w", stdout)) return;
    f();
}

// A run under way: the day's log set aside, the run's own log written, a
// temporary routing file in place.
struct Running : RunBoard {
    std::string out = dir / "console.out";
    Running() {
        node(0, "123456", '1');
        node(1, "200010", '2');
        VARS.ABSOLUTE[0] = 1;
        TOT_TAG = 2;
        VARS.PRIORITY_DEPTH = '2';
        put("GTNETDAY.LOG", dos_text("12-20-26\n100/100 day\n"));
        EXPECT_EQ(set_aside_daylog(), 0);
        put("GTNETDAY.LOG", dos_text("12-20-26\n123/456 run\n"));
        put("rushpoll.dat", std::string(300, '#'));
    }
    ~Running() { comb_gtnd(); }
    std::string console() const { return read_file(out); }
    void expect_log_whole() const {
        EXPECT_EQ(file("GTNETDAY.LOG"), dos_text("12-20-26\n100/100 day\n123/456 run\n"));
        EXPECT_FALSE(exists("$$GTND$$.$$$"));
    }
};

bool ends_with(const std::string &s, const std::string &tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(FatalEnds, RushpollDatThatCannotBeReopened) {
    struct Case {
        const char *what;
        void (*step)();
    } cases[] = {
        {"next priority", [] { edit_level(); }},
        {"nodes not reached", [] { chk_allcalled(); }},
        {"absolute nodes", [] { chk_absolute(); }},
    };
    for (const Case &c : cases) {
        Running b;
        std::filesystem::remove(b.path("rushpoll.dat"));
        VARS.PRIORITY = '2';
        pc_key_push(0x1C0D); // the count-down of the next priority goes on
        EXPECT_EXIT(console_to(b.out, c.step), ::testing::ExitedWithCode(2), "") << c.what;
        pc_key_clear();
        EXPECT_TRUE(ends_with(b.console(), "Error Opening " + b.gt + "RUSHPOLL.DAT\n" + b.gt +
                                               "RUSHPOLL.DAT: No such file or directory\n"))
            << c.what << ": " << b.console();
        // The run's log, not emptied for the absolute phase, joined the day's.
        b.expect_log_whole();
    }
}

TEST(FatalEnds, RunLogThatCannotBeRewrittenForAbsoluteCalling) {
    Running b;
    b.bag("MAILOUT", "G0ABC456.123");
    std::filesystem::rename(b.path("GTNETDAY.LOG"), b.path("RUN.LOG"));
    std::filesystem::create_directory(b.path("GTNETDAY.LOG"));
    EXPECT_EXIT(console_to(b.out, [] { chk_absolute(); }), ::testing::ExitedWithCode(2), "");
    // The day's log stays set aside: the run's log cannot be read either.
    EXPECT_NE(b.console().find("Error Opening " + b.gt + "GTNETDAY.LOG\n" + b.gt +
                               "GTNETDAY.LOG: Is a directory\n"),
              std::string::npos)
        << b.console();
    // Nothing was written to the block.
    EXPECT_EQ(b.file("rushpoll.dat"), std::string(300, '#'));
}

TEST(FatalEnds, BuildRteOpeningTexts) {
    RunBoard b;
    const std::string out = b.dir / "console.out";
    b.node(0, "123456", '1');
    EXPECT_EXIT(console_to(out, [] { build_rte(); }), ::testing::ExitedWithCode(2), "");
    EXPECT_TRUE(ends_with(read_file(out), "ERROR! Unable to Open " + b.gt + "ROUTING.BBS\n" + b.gt +
                                              "ROUTING.BBS: No such file or directory\n"))
        << read_file(out);

    b.put("ROUTING.BBS", "");
    std::filesystem::create_directory(b.path("rushpoll.dat"));
    EXPECT_EXIT(console_to(out, [] { build_rte(); }), ::testing::ExitedWithCode(2), "");
    EXPECT_TRUE(ends_with(read_file(out), "ERROR! Unable to Open " + b.gt + "rushpoll.dat\n" +
                                              b.gt + "rushpoll.dat: Is a directory\n"))
        << read_file(out);
}

TEST(FatalEnds, GtnetLogText) {
    RunBoard b;
    const std::string out = b.dir / "console.out";
    EXPECT_EXIT(console_to(out, [] { read_gtnetlog(); }), ::testing::ExitedWithCode(2), "");
    EXPECT_EQ(read_file(out), "ERROR! Unable to Open " + b.gt + "GTNET.LOG\n" + b.gt +
                                  "GTNET.LOG: No such file or directory\n");
}

// The program's text, then where the program was looked for and why it
// did not start.
TEST(FatalEnds, MdistText) {
    struct Case {
        const char *what;
        void (*make)(const std::string &);
        const char *why;
    } cases[] = {
        {"missing", [](const std::string &) {}, "no such file"},
        {"no run bit",
         [](const std::string &p) {
             std::ofstream(p) << "#!/bin/sh\n";
             std::filesystem::permissions(p, std::filesystem::perms::owner_read);
         },
         "not executable: no run bit"},
        {"a directory", [](const std::string &p) { std::filesystem::create_directory(p); },
         "a directory, not a program"},
    };
    for (const Case &c : cases) {
        RunBoard b;
        const std::string out = b.dir / "console.out";
        REC_BAG = 1;
        std::memcpy(CONFIG.MDIST, "mdist.exe   ", 12);
        c.make(b.gt + "mdist.exe");
        EXPECT_EXIT(console_to(out, [] { run_mdist(); }), ::testing::ExitedWithCode(3), "");
        EXPECT_EQ(read_file(out),
                  "Unable to Execute MDIST.EXE\n" + b.gt + "mdist.exe: " + c.why + "\n")
            << c.what;
    }
}

} // namespace
