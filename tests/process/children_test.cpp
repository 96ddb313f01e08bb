// The children of a run, on whole runs of the built program with host
// programs of the test's own: ending signals reach them, none outlives
// Rushpoll without the next start knowing, none runs unwatched long past the
// run's end, and an MDRIVER that fails at once is not started again at once.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board.h"
#include "support/slow_test.h"

namespace {

namespace fs = std::filesystem;

const std::string DAY_LOG = dos_text("12-20-26\n100/100 08:00-08:05 Mail exchanged\n");

// A hang that ends by itself after a minute, so that a failing test leaves
// nothing running for long.
const std::string HANG = "i=0\nwhile [ $i -lt 600 ] && [ ! -e \"$rec/RELEASE\" ]; do\n"
                         "    sleep 0.1\n    i=$((i + 1))\ndone\n";

// A host program of the test's own in the GT Power directory: it notes its
// pid in STANDIN/<name>.PID and runs `body` ($rec is STANDIN).
void program(const Board &b, const std::string &name, const std::string &body) {
    b.put(name, "#!/bin/sh\nrec=\"$(dirname \"$0\")/STANDIN\"\necho $$ >\"$rec/" + name +
                    ".PID\"\n" + body);
    fs::permissions(b.gt(name), fs::perms::owner_all, fs::perm_options::add);
}

// A run in the background: it leads a process group of its own with the
// interrupts at their default, as in the foreground of a terminal. Its pid
// goes to `pid`, its exit status to `status`, its output to `transcript`.
struct Background {
    const Board &b;
    std::string pid;

    Background(const Board &board, const std::string &args, const std::string &env = "")
        : b(board) {
        b.write_config();
        run_shell("(cd " + b.dir.path +
                  " && { sh -c 'echo $$ >pid; exec setsid env --default-signal=INT,QUIT " +
                  b.env() + env + " " RP_BINARY " " + args +
                  " </dev/null >>transcript 2>&1'; echo $? >status; }) >/dev/null 2>&1 &");
        wait_until([&] { return read_file(b.dir / "pid").find('\n') != std::string::npos; });
        pid = first_line(read_file(b.dir / "pid"));
    }
    ~Background() {
        // Whatever a failing test left running goes.
        for (const auto &e : fs::directory_iterator(b.gt("STANDIN")))
            if (e.path().extension() == ".PID") {
                const std::string child = first_line(read_file(e.path()));
                if (alive(child)) run_shell("kill -KILL " + child);
            }
        if (alive(pid)) run_shell("kill -KILL " + pid);
    }
    std::string child(const std::string &name) const { return first_line(b.record(name + ".PID")); }
    bool started(const std::string &name) const {
        return b.exists("STANDIN/" + name + ".PID") && !child(name).empty();
    }
    // The shell makes the file before it writes the status in it.
    bool ended() const { return has(read_file(b.dir / "status"), "\n"); }
    std::string status() const { return first_line(read_file(b.dir / "status")); }
    std::string transcript() const { return read_file(b.dir / "transcript"); }
};

void two_nodes(Board &b) {
    set_node(b.cfg[0], 0, "123456", '1');
    set_node(b.cfg[0], 1, "200010", '1');
    b.put("GTNETDAY.LOG", DAY_LOG);
}

void expect_log_back(const Board &b, const std::string &what) {
    EXPECT_EQ(b.file("GTNETDAY.LOG").compare(0, DAY_LOG.size(), DAY_LOG), 0) << what;
    EXPECT_FALSE(b.exists("$$GTND$$.$$$")) << what;
    EXPECT_FALSE(b.exists("rushpoll.dat")) << what;
}

// An ending signal to Rushpoll's pid alone (a supervisor, `kill`) while
// MDRIVER hangs ends the run as one to its group does: MDRIVER gets it too
// and ends, or is killed after the grace when it ignores it; the day's log
// is put back.
RP_SLOW_TEST(Children, EndingSignalToThePidEndsTheChildAndTheRun) {
    NEED_FAKETIME();
    struct Case {
        const char *what, *signal, *traps;
        int status;
        bool killed;
    } cases[] = {
        {"SIGINT", "INT", "", 130, false},
        {"SIGTERM", "TERM", "", 143, false},
        {"SIGHUP", "HUP", "", 129, false},
        {"SIGTERM, ignored by MDRIVER", "TERM", "trap '' INT TERM HUP\n", 143, true},
    };
    for (const Case &c : cases) {
        Board b;
        two_nodes(b);
        program(b, "MDRIVER.COM", c.traps + HANG);
        Background run(b, "123/456 200/010");
        ASSERT_TRUE(wait_until([&] { return run.started("MDRIVER.COM"); })) << c.what << "\n"
                                                                            << run.transcript();
        const std::string child = run.child("MDRIVER.COM");
        run_shell(std::string("kill -") + c.signal + " " + run.pid);
        EXPECT_TRUE(wait_until([&] { return run.ended(); })) << c.what;
        EXPECT_EQ(run.status(), std::to_string(c.status)) << c.what << "\n" << run.transcript();
        EXPECT_FALSE(alive(child)) << c.what;
        EXPECT_EQ(has(run.transcript(), "MDRIVER.COM did not end within 5 s of its end signal: "
                                        "it is killed"),
                  c.killed)
            << c.what << "\n"
            << run.transcript();
        expect_log_back(b, c.what);
    }
}

// Rushpoll killed (SIGKILL) while a child of its run runs: the child gets
// SIGTERM; one that ends on it is gone at once and the next start runs; one
// that goes on keeps the directory locked, and every start meanwhile ends
// with 7 naming it, until it has ended. Then a start runs as ever and
// nothing is left running.
RP_SLOW_TEST(Children, KilledRushpollLeavesNoChildUnseen) {
    NEED_FAKETIME();
    struct Case {
        const char *what, *name, *scenario, *traps;
    } cases[] = {
        {"MDRIVER ends on SIGTERM", "MDRIVER.COM", "", ""},
        {"MDRIVER goes on", "MDRIVER.COM", "", "trap '' TERM\n"},
        {"G_UNPAK.BAT goes on", "G_UNPAK.BAT", "123/456 answer mail 1\n200/010 answer 1\n",
         "trap '' TERM\n"},
        {"MDIST goes on", "MDIST.COM", "123/456 answer mail 1\n200/010 answer 1\n",
         "trap '' TERM\n"},
    };
    for (const Case &c : cases) {
        Board b;
        two_nodes(b);
        b.scenario(c.scenario);
        program(b, c.name, c.traps + HANG);
        std::string child;
        {
            Background run(b, "123/456 200/010");
            ASSERT_TRUE(wait_until([&] { return run.started(c.name); })) << c.what << "\n"
                                                                         << run.transcript();
            child = run.child(c.name);
            run_shell("kill -KILL " + run.pid);
            ASSERT_TRUE(wait_until([&] { return run.ended(); })) << c.what;
            EXPECT_EQ(run.status(), "137") << c.what;
            if (*c.traps) {
                EXPECT_TRUE(alive(child)) << c.what;
                const Split second = run_split(b, "200/010");
                EXPECT_EQ(second.status, 7) << c.what << "\n" << second.out << second.err;
                EXPECT_TRUE(has(second.err, std::string(c.name) + " (process " + child +
                                                "), started by a Rushpoll run that has "
                                                "ended, still runs in this GT Power directory"))
                    << c.what << "\n"
                    << second.err;
                b.put("STANDIN/RELEASE", "");
            }
            EXPECT_TRUE(wait_until([&] { return !alive(child); })) << c.what;
        }
        // The board's own programs again, and a clean run.
        for (const char *prog : {"MDRIVER.COM", "MDIST.COM", "G_UNPAK.BAT"})
            fs::copy_file(std::string(RP_SOURCE_DIR) + "/demo/GT/" + prog, b.gt(prog),
                          fs::copy_options::overwrite_existing);
        b.scenario("123/456 answer 1\n200/010 answer 1\n");
        const Result next = b.run("123/456 200/010");
        EXPECT_EQ(next.status, 0) << c.what << "\n" << next.out;
        EXPECT_FALSE(alive(child)) << c.what;
        EXPECT_EQ(b.file("GTNETDAY.LOG").compare(0, DAY_LOG.size(), DAY_LOG), 0) << c.what;
        EXPECT_FALSE(b.exists("$$GTND$$.$$$")) << c.what;
    }
}

// A child still running RUSHPOLL_CHILD_LIMIT minutes after the run's end
// (11:30 here) is ended, and the run ends with 11, its log put back.
TEST(Children, ChildPastTheLimitIsEndedWithExitCode11) {
    NEED_FAKETIME();
    Board b;
    two_nodes(b);
    program(b, "MDRIVER.COM", HANG);
    Background run(b, "123/456 200/010", "RUSHPOLL_CHILD_LIMIT=1");
    ASSERT_TRUE(wait_until([&] { return run.started("MDRIVER.COM"); })) << run.transcript();
    const std::string child = run.child("MDRIVER.COM");
    // At 11:30:59 the child is within its minute; at 11:31 it is not.
    b.clock("11:30:59");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(run.ended()) << run.transcript();
    b.clock("11:31:00");
    ASSERT_TRUE(wait_until([&] { return run.ended(); })) << run.transcript();
    EXPECT_EQ(run.status(), "11") << run.transcript();
    EXPECT_FALSE(alive(child));
    EXPECT_TRUE(
        has(run.transcript(), "MDRIVER.COM still runs 1 minute after the run's end: it is ended\n"))
        << run.transcript();
    EXPECT_TRUE(has(run.transcript(), "Run ended: MDRIVER.COM still ran 1 minute after the "
                                      "run's end (11:30) and was ended\n"))
        << run.transcript();
    EXPECT_TRUE(has(run.transcript(), "MDRIVER started 1 time,")) << run.transcript();
    expect_log_back(b, "limit");
}

// The limit is a number of minutes; --plan says it, and anything else ends
// the start with 9 before it touches anything.
TEST(Children, ChildLimitSetting) {
    struct Case {
        const char *value;
        int status;
        const char *says;
    } cases[] = {
        {nullptr, 0, "Children are ended 10 minutes after the run's end\n"},
        {"", 0, "Children are ended 10 minutes after the run's end\n"},
        {"1", 0, "Children are ended 1 minute after the run's end\n"},
        {"0", 0, "Children are not ended after the run's end\n"},
        {"0090", 0, "Children are ended 90 minutes after the run's end\n"},
        {"abc", 9, "RUSHPOLL_CHILD_LIMIT=abc is not a number of minutes (0 to 9999; 0: no limit)"},
        {"-1", 9, "RUSHPOLL_CHILD_LIMIT=-1 is not a number of minutes"},
        {"1.5", 9, "RUSHPOLL_CHILD_LIMIT=1.5 is not a number of minutes"},
        {"10000", 9, "RUSHPOLL_CHILD_LIMIT=10000 is not a number of minutes"},
    };
    for (const Case &c : cases) {
        Board b;
        two_nodes(b);
        b.write_config();
        const std::string set =
            c.value ? std::string("RUSHPOLL_CHILD_LIMIT='") + c.value + "' " : std::string();
        for (const char *args : {"--plan 123/456", "123/456"}) {
            if (c.status == 0 && std::string(args) == "123/456") continue;
            std::string out;
            const int status = run_shell("cd " + b.dir.path + " && " + b.env() + set +
                                             RP_BINARY " " + args + " </dev/null 2>&1",
                                         &out);
            EXPECT_EQ(status, c.status) << set << args << "\n" << out;
            EXPECT_TRUE(has(out, c.says)) << set << args << "\n" << out;
        }
        if (c.status != 0) {
            EXPECT_FALSE(b.exists("STANDIN/MDRIVER.N")) << set;
        }
    }
}

// An MDRIVER that returns 255 at once, again and again: the first two quick
// returns are started again at once, then each start waits, longer each
// time; a signal ends the wait and the run.
RP_SLOW_TEST(Children, QuickFailuresAreStartedAgainAfterGrowingPauses) {
    NEED_FAKETIME();
    Board b;
    two_nodes(b);
    program(b, "MDRIVER.COM", "echo start >>\"$rec/STARTS\"\nexit 255\n");
    Background run(b, "123/456 200/010");
    ASSERT_TRUE(wait_until([&] { return has(run.transcript(), "next start in 10 s"); }))
        << run.transcript();
    // Four starts so far: three at once, one after 5 s.
    EXPECT_EQ(b.record("STARTS"), "start\nstart\nstart\nstart\n");
    // The pause lines, in order ("after 0 s" unless the machine is slow).
    std::vector<std::string> pauses;
    std::istringstream lines(run.transcript());
    for (std::string line; std::getline(lines, line);)
        if (has(line, "next start"))
            pauses.push_back(std::regex_replace(line, std::regex("after [0-4] s;"), "after N s;"));
    EXPECT_EQ(pauses,
              (std::vector<std::string>{"MDRIVER.COM returned 255 after N s; next start in 5 s",
                                        "MDRIVER.COM returned 255 after N s; next start in 10 s"}))
        << run.transcript();
    run_shell("kill -TERM " + run.pid);
    ASSERT_TRUE(wait_until([&] { return run.ended(); })) << run.transcript();
    EXPECT_EQ(run.status(), "143");
    EXPECT_EQ(b.record("STARTS"), "start\nstart\nstart\nstart\n");
    expect_log_back(b, "pauses");
}

// A program of the run that returns what the run does not expect of it is
// named with its exit code in the transcript and the report; the run goes
// on as before.
RP_SLOW_TEST(Children, UnexpectedExitCodesAreReported) {
    NEED_FAKETIME();
    struct Case {
        const char *what, *recon, *mdriver, *unpak, *line;
    } cases[] = {
        {"MDRIVER 3, reconsolidation", "Y", "exit 3\n", "exit 0\n", "MDRIVER.COM returned 3"},
        {"MDRIVER 7, plain", "N", "exit 7\n", "exit 0\n", "MDRIVER.COM returned 7"},
        {"G_UNPAK.BAT 2", "Y", "[ -e \"$rec/ONCE\" ] && exit 0\n: >\"$rec/ONCE\"\nexit 255\n",
         "exit 2\n", "G_UNPAK.BAT returned 2"},
    };
    for (const Case &c : cases) {
        Board b;
        two_nodes(b);
        set_text(b.cfg[0].DO_RECON, c.recon);
        set_text(b.cfg[0].DO_MDIST, "N");
        program(b, "MDRIVER.COM", c.mdriver);
        program(b, "G_UNPAK.BAT", c.unpak);
        const Result r = b.run("123/456 200/010");
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.out;
        const size_t report = r.out.find("Run report:");
        ASSERT_NE(report, std::string::npos) << c.what << "\n" << r.out;
        // Once as it happens, once in the report.
        EXPECT_LT(r.out.find(std::string(c.line) + "\n"), report) << c.what << "\n" << r.out;
        EXPECT_NE(r.out.find(std::string(c.line) + "\n", report), std::string::npos)
            << c.what << "\n"
            << r.out;
    }
}

} // namespace
