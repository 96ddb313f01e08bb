// The children of a run when they are DOS programs in real DOSBox: one that
// hangs is ended with the run by a signal to Rushpoll's pid, and outlives a
// killed Rushpoll only as long as the next start knows of it; one that
// fails at once is started again only after growing pauses; one that
// returns what the run does not expect is reported with its screen.
#include <gtest/gtest.h>

#include <chrono>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "process/dosbox/dos_board.h"
#include "support/slow_test.h"

namespace fs = std::filesystem;

namespace {

const std::string DAY_LOG = dos_text("12-20-26\n100/100 08:00-08:05 Mail exchanged\n");

// The living processes whose command line holds `part`.
std::vector<std::string> processes_with(const std::string &part) {
    std::vector<std::string> pids;
    if (DIR *d = opendir("/proc")) {
        while (const dirent *e = readdir(d)) {
            const std::string pid = e->d_name;
            if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
            // A process that is gone meanwhile reads as nothing.
            const std::string cmd = read_file("/proc/" + pid + "/cmdline");
            if (has(cmd, part) && alive(pid)) pids.push_back(pid);
        }
        closedir(d);
    }
    return pids;
}

std::vector<std::string> names_in(const std::string &dir) {
    std::vector<std::string> n;
    for (const auto &e : fs::directory_iterator(dir))
        n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
}

// A board on drive C whose MDRIVER is the DOS program `mdriver` (a file of
// RP_DOS_DIR), with its own TMPDIR: DOSBox's scratch directories are the
// only things in it, and a DOSBox of this board is one whose command line
// names it.
struct ChildBoard : DosBoard {
    std::string tmp;
    explicit ChildBoard(const std::string &mdriver) : DosBoard("c", "c/GT", "C:\\GT\\", true) {
        tmp = t / "tmp";
        fs::create_directories(tmp);
        install(std::string(RP_DOS_DIR) + "/" + mdriver, "MDRIVER.COM");
        set_node(cfg[0], 0, "123456", '1');
        set_node(cfg[0], 1, "200010", '1');
        write_file(gt + "/GTNETDAY.LOG", DAY_LOG);
    }
    std::string env(const std::string &more = "") const { return "TMPDIR=" + quoted(tmp) + more; }
    std::vector<std::string> dosboxes() const { return processes_with(tmp + "/"); }
};

// A run in the background, leading a process group of its own with the
// interrupts at their default, as in the foreground of a terminal.
struct Background {
    const ChildBoard &b;
    std::string pid;

    Background(const ChildBoard &board, const std::string &args) : b(board) {
        b.write_config();
        const std::string at = b.t.path;
        // The script's pid is Rushpoll's: setsid and env exec in turn.
        write_file(at + "/start.sh", "echo $$ >" + quoted(at + "/pid") +
                                         "\nexec setsid env --default-signal=INT,QUIT " +
                                         b.command(args, b.env()) + " </dev/null >>" +
                                         quoted(at + "/transcript") + " 2>&1\n");
        run_shell("(cd " + quoted(b.drive) + " && sh " + quoted(at + "/start.sh") + "; echo $? >" +
                  quoted(at + "/status") + ") >/dev/null 2>&1 &");
        wait_until([&] { return has(b.at(at + "/pid"), "\n"); });
        pid = first_line(b.at(at + "/pid"));
    }
    ~Background() {
        // Whatever a failing test left running goes.
        for (const std::string &p : b.dosboxes())
            run_shell("kill -CONT " + p + "; kill -KILL " + p);
        if (alive(pid)) run_shell("kill -KILL " + pid);
        wait_until([&] { return ended() && b.dosboxes().empty(); }, 10);
    }
    // The shell makes the file before it writes the status in it.
    bool ended() const { return has(b.at(b.t / "status"), "\n"); }
    std::string status() const { return first_line(b.at(b.t / "status")); }
    std::string transcript() const { return b.at(b.t / "transcript"); }
};

void expect_log_whole(const ChildBoard &b, const std::string &what) {
    EXPECT_EQ(b.at(b.gt + "/GTNETDAY.LOG"), DAY_LOG) << what;
    EXPECT_FALSE(fs::exists(b.gt + "/$$GTND$$.$$$")) << what;
    EXPECT_FALSE(fs::exists(b.gt + "/rushpoll.dat")) << what;
}

// SIGINT to Rushpoll's pid alone while a DOS MDRIVER hangs: DOSBox gets it
// and ends, the run ends with 130, the day's log whole, and neither DOSBox
// nor its scratch directory is left.
RP_SLOW_TEST(DosChildren, InterruptToThePidEndsTheHungDosProgram) {
    NEED_DOSBOX();
    ChildBoard b("HANG.COM");
    Background run(b, "123/456 200/010");
    ASSERT_TRUE(wait_until([&] { return fs::exists(b.drive + "/HANG.RUN"); })) << run.transcript();
    const std::vector<std::string> dosbox = b.dosboxes();
    ASSERT_EQ(dosbox.size(), 1u) << run.transcript();
    EXPECT_EQ(names_in(b.tmp).size(), 1u);
    run_shell("kill -INT " + run.pid);
    ASSERT_TRUE(wait_until([&] { return run.ended(); })) << run.transcript();
    EXPECT_EQ(run.status(), "130") << run.transcript();
    // DOSBox ends on the SIGINT passed on to it, not on the SIGKILL after
    // the grace.
    EXPECT_FALSE(has(run.transcript(), "did not end within")) << run.transcript();
    EXPECT_TRUE(has(b.at(b.gt + "/RUSHPOLL.DBX"), "DOSBox ended after signal 2\n"))
        << b.at(b.gt + "/RUSHPOLL.DBX");
    EXPECT_FALSE(alive(dosbox[0]));
    EXPECT_EQ(b.dosboxes(), std::vector<std::string>{});
    EXPECT_EQ(names_in(b.tmp), std::vector<std::string>{});
    expect_log_whole(b, run.transcript());
    EXPECT_TRUE(has(run.transcript(), "MDRIVER started 1 time,")) << run.transcript();
}

// Rushpoll SIGKILLed while a DOS MDRIVER hangs: DOSBox gets its death
// signal. Held stopped meanwhile, it keeps the GT Power directory locked and
// a start refuses with 7, naming it, and leaves its scratch directory be.
// Let go, it ends by itself; the next start (with no DOS program to run)
// takes the directory, puts the day's log back and removes what the killed
// run left.
RP_SLOW_TEST(DosChildren, KilledRushpollLeavesNoDosboxAndNoScratch) {
    NEED_DOSBOX();
    ChildBoard b("HANG.COM");
    std::string dosbox;
    {
        Background run(b, "123/456 200/010");
        ASSERT_TRUE(wait_until([&] { return fs::exists(b.drive + "/HANG.RUN"); }))
            << run.transcript();
        ASSERT_EQ(b.dosboxes().size(), 1u) << run.transcript();
        dosbox = b.dosboxes()[0];
        const std::vector<std::string> scratch = names_in(b.tmp);
        ASSERT_EQ(scratch.size(), 1u);
        EXPECT_EQ(scratch[0].rfind("rushpoll-dosbox-" + run.pid + "-", 0), 0u) << scratch[0];
        run_shell("kill -STOP " + dosbox + "; kill -KILL " + run.pid);
        ASSERT_TRUE(wait_until([&] { return run.ended(); }));
        EXPECT_EQ(run.status(), "137");
        ASSERT_TRUE(alive(dosbox));

        const Result refused = b.run("200/010", b.env());
        EXPECT_EQ(refused.status, 7) << refused.out;
        EXPECT_TRUE(has(refused.out, "MDRIVER.COM (process " + dosbox +
                                         "), started by a Rushpoll run that has ended, still "
                                         "runs in this GT Power directory"))
            << refused.out;
        EXPECT_EQ(names_in(b.tmp), scratch);

        run_shell("kill -CONT " + dosbox);
        EXPECT_TRUE(wait_until([&] { return !alive(dosbox); })) << "DOSBox outlived its parent";
    }
    // Host twins now: nothing of this start goes through DOSBox.
    const std::string twin = std::string(RP_SOURCE_DIR) + "/tests/dos_programs/host_twin.sh";
    for (const char *prog : {"MDRIVER.COM", "MDIST.COM", "G_UNPAK.BAT"})
        b.install(twin, prog);
    const Result next = b.run("123/456 200/010", b.env());
    EXPECT_EQ(next.status, 0) << next.out;
    EXPECT_FALSE(has(next.out, "DOSBox ran")) << next.out;
    EXPECT_EQ(b.at(b.gt + "/GTNETDAY.LOG").compare(0, DAY_LOG.size(), DAY_LOG), 0) << next.out;
    EXPECT_FALSE(fs::exists(b.gt + "/$$GTND$$.$$$"));
    EXPECT_EQ(names_in(b.tmp), std::vector<std::string>{});
    EXPECT_EQ(b.dosboxes(), std::vector<std::string>{});
}

// A DOS MDRIVER that returns 255 at once: after the third such return each
// start waits, longer each time, as the transcript says; the run still ends
// at its /T: time, here set forward during the second pause, and MDRIVER
// was started four times in all. (No G_UNPAK.BAT: one DOSBox start a round.)
RP_SLOW_TEST(DosChildren, QuickFailuresInDosboxWaitAndTheRunEndsOnTime) {
    NEED_DOSBOX();
    ChildBoard b("QUICK255.COM");
    fs::remove(b.gt + "/G_UNPAK.BAT");
    Background run(b, "/T:11:30 123/456 200/010");
    ASSERT_TRUE(wait_until([&] { return has(run.transcript(), "next start in 10 s"); }))
        << run.transcript();
    write_file(b.t / "clock", "@2026-12-20 11:31:05\n");
    ASSERT_TRUE(wait_until([&] { return run.ended(); })) << run.transcript();
    const std::string out = run.transcript();
    EXPECT_EQ(run.status(), "0") << out;
    EXPECT_EQ(b.at(b.drive + "/STARTS.TXT"), dos_text("start\nstart\nstart\nstart\n")) << out;
    std::vector<std::string> pauses;
    size_t dosbox_runs = 0;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (has(line, "next start"))
            pauses.push_back(std::regex_replace(line, std::regex("after [0-4] s;"), "after N s;"));
        if (line == "DOSBox ran C:\\GT\\MDRIVER.COM: exit code 255") ++dosbox_runs;
    }
    EXPECT_EQ(pauses,
              (std::vector<std::string>{"MDRIVER.COM returned 255 after N s; next start in 5 s",
                                        "MDRIVER.COM returned 255 after N s; next start in 10 s"}))
        << out;
    EXPECT_EQ(dosbox_runs, 4u) << out;
    EXPECT_TRUE(has(out, "MDRIVER started 4 times,")) << out;
    EXPECT_TRUE(has(out, "Run ended: the run's time ran out at 11:30\n")) << out;
    EXPECT_EQ(names_in(b.tmp), std::vector<std::string>{});
}

// A DOS MDRIVER that shows text (through DOS and straight into video
// memory) and returns 7: the transcript says so as it happens and the
// report again, each with the screen's last lines; RUSHPOLL.SCR holds them.
RP_SLOW_TEST(DosChildren, UnexpectedExitCodeIsReportedWithTheDosScreen) {
    NEED_DOSBOX();
    ChildBoard b("SAYTEXT.COM");
    set_text(b.cfg[0].DO_MDIST, "N");
    const Result r = b.run("123/456 200/010", b.env());
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string said = "MDRIVER.COM returned 7; its screen ended with:\n"
                             "SAYTEXT: no carrier\n"
                             "SAYTEXT: giving up\n"
                             "Straight to the screen\n";
    const size_t report = r.out.find("Run report:");
    ASSERT_NE(report, std::string::npos) << r.out;
    EXPECT_LT(r.out.find(said), report) << r.out;
    EXPECT_NE(r.out.find(said, report), std::string::npos) << r.out;
    const std::string scr = b.at(b.gt + "/RUSHPOLL.SCR");
    EXPECT_EQ(scr.find("SAYTEXT: no carrier\r\nSAYTEXT: giving up\r\n"), 0u) << scr;
    EXPECT_TRUE(has(scr, "\r\nStraight to the screen\r\n")) << scr;
    EXPECT_EQ(names_in(b.tmp), std::vector<std::string>{});
}

} // namespace
