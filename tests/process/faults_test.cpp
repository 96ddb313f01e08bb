// Runs with faults put in on purpose: killed at every write, rename, unlink
// and open of the program, a full disk at every write to a file, two starts
// at once. Each fault is followed by a clean run; the day's connection log
// must come out whole every time.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board.h"
#include "support/slow_test.h"

namespace {

namespace fs = std::filesystem;

const std::string DAY_LOG = dos_text("12-20-26\n100/100 08:00-08:05 Mail exchanged\n");

bool have_strace() {
    return run_shell("strace -V >/dev/null 2>&1") == 0;
}

#define NEED_TOOLS()                                                                               \
    if (!Board::have_faketime() || !have_strace())                                                 \
    SKIP_FOR_WANT_OF_TOOL() << "libfaketime or strace is not installed"

// The boards of the sweeps: a typical run (mail received, G_UNPAK.BAT, MDIST)
// and one whose absolute node is called again for a bag.
struct Kind {
    const char *name;
    void (*setup)(Board &);
    const char *args;
};

void typical(Board &b) {
    set_node(b.cfg[0], 0, "123456", '1');
    set_node(b.cfg[0], 1, "200010", '1');
    b.put("GTNETDAY.LOG", DAY_LOG);
    b.scenario("123/456 answer mail 2\n200/010 busy 1\n200/010 answer 1\n");
}

void absolute(Board &b) {
    set_node(b.cfg[0], 0, "123456", '1');
    set_text(b.cfg[0].MAX_CALL, "  1");
    b.put("GTNETDAY.LOG", DAY_LOG);
    b.bag("MAILOUT", "G0XYZ456.123");
    b.scenario("123/456 busy 1\n123/456 answer 1\n");
}

const Kind KINDS[] = {{"typical", typical, "123/456 200/010"}, {"absolute", absolute, "123/456A"}};

std::string command(const Board &b, const std::string &prefix, const char *args) {
    return "cd " + b.dir.path + " && " + b.env() + prefix + RP_BINARY " " + args +
           " </dev/null >>" + b.dir.path + "/transcript 2>&1";
}

// The kill points of a clean run: each call of `set` (by its number among
// the calls of its kind) that touches a file of the board, the transcript
// and the program's own start-up (libraries, locale) left out.
struct Point {
    std::string call;
    int when;
    std::string line; // as the clean run made it
};

std::vector<Point> kill_points(const Kind &k, const std::string &set,
                               std::string (*paths)(const Board &)) {
    Board b;
    k.setup(b);
    b.write_config();
    const std::string trace = b.dir / "trace";
    run_shell(
        command(b, "strace -qq -y -o " + trace + " -e trace=" + set + paths(b) + " ", k.args));
    std::map<std::string, int> calls;
    std::vector<Point> points;
    std::istringstream in(read_file(trace));
    for (std::string line; std::getline(in, line);) {
        const size_t paren = line.find('(');
        if (paren == std::string::npos || line[0] == '-') continue;
        const std::string call = line.substr(0, paren);
        const int n = ++calls[call];
        // Opens that only read are left out: a kill there is a kill at
        // the call before.
        const bool reads = call == "openat" && line.find("O_WRONLY") == std::string::npos &&
                           line.find("O_RDWR") == std::string::npos;
        if (!reads && line.find(b.dir.path) != std::string::npos &&
            line.find(b.dir.path + "/transcript") == std::string::npos)
            points.push_back({call, n, line.substr(0, 160)});
    }
    return points;
}

std::string no_paths(const Board &) {
    return "";
}

// The program's own files in the GT Power directory; its transcript on
// standard output may fail without harm. The new files it writes them
// through have names no one can tell beforehand (with ".$$").
std::string own_files(const Board &b) {
    std::string p;
    for (const char *f :
         {"GTNETDAY.LOG", "$$GTND$$.$$$", "$$COMB$$.$$$", "rushpoll.dat", "KORVALE/RUSHPOLL.CNF"})
        p += " -P '" + b.gt(f) + "'";
    return p;
}

// What must hold after a fault and a clean run: the day's lines once, at
// the head; after them only lines MDRIVER wrote, no date line or half line;
// no file of the run left.
std::string log_problems(const Board &b) {
    std::string why;
    const std::string log = b.file("GTNETDAY.LOG");
    if (log.compare(0, DAY_LOG.size(), DAY_LOG) != 0)
        why += "the day's lines are not at the head; ";
    std::istringstream in(log.substr(std::min(log.size(), DAY_LOG.size())));
    std::map<std::string, int> seen;
    for (std::string line; std::getline(in, line);) {
        const std::string mdriver = " Mail exchanged\r";
        if (line.size() < 9 || line[3] != '/' || line.size() < mdriver.size() ||
            line.compare(line.size() - mdriver.size(), mdriver.size(), mdriver) != 0)
            why += "line \"" + line + "\"; ";
        if (++seen[line] > 2) why += "line \"" + line + "\" more than once a run; ";
    }
    if (log.find("100/100") != log.rfind("100/100")) why += "a day's line twice; ";
    for (const char *gone : {"$$GTND$$.$$$", "$$COMB$$.$$$", "$$TEMP$$.$$$", "rushpoll.dat"})
        if (b.exists(gone)) why += std::string(gone) + " left; ";
    if (read_file(b.gt("KORVALE/RUSHPOLL.CNF")).size() != 9036) why += "RUSHPOLL.CNF damaged; ";
    return why;
}

// One fault and the clean run after it, on a board of its own. The boards
// are all made before any run starts: a file being copied into a board
// while another thread starts a shell would stay open for writing in that
// shell, and the program could not be started from it ("text file busy").
struct Outcome {
    std::string what, problems;
    int status = 0, rerun = 0;
    std::unique_ptr<Board> board;
    std::string fault; // the strace options of the fault
    const char *args = "";
    void (*between)(const Board &) = nullptr; // after the fault, before the clean run
    // Counted among all writes, whose number shifts with the machine's load:
    // the fault may land past the file's last write.
    bool may_miss = false;
};

void add(std::vector<std::unique_ptr<Outcome>> &outcomes, const Kind &k, const std::string &what,
         const std::string &fault) {
    auto o = std::make_unique<Outcome>();
    o->what = std::string(k.name) + ": " + what;
    o->board = std::make_unique<Board>();
    k.setup(*o->board);
    o->board->write_config();
    o->fault = fault;
    o->args = k.args;
    outcomes.push_back(std::move(o));
}

// Runs every fault and its clean run, a few at once: the runs mostly wait
// (count-downs). Then checks what must hold.
void run_and_check(std::vector<std::unique_ptr<Outcome>> &outcomes, bool want_failure) {
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < 24; ++t)
        pool.emplace_back([&] {
            for (size_t i; (i = next++) < outcomes.size();) {
                Outcome &o = *outcomes[i];
                const Board &b = *o.board;
                o.status =
                    run_shell(command(b, "strace -qq -o /dev/null " + o.fault + " ", o.args));
                if (o.between) o.between(b);
                o.rerun = run_shell(command(b, "", o.args));
                if (o.rerun != 0) o.what += "\n" + read_file(b.dir / "transcript");
                o.problems = log_problems(b);
            }
        });
    for (auto &t : pool)
        t.join();
    size_t killed = 0, may_miss = 0, missed = 0;
    for (const auto &o : outcomes) {
        killed += o->status == 128 + 9;
        EXPECT_EQ(o->problems, "") << o->what;
        EXPECT_EQ(o->rerun, 0) << o->what << ": the clean run after it";
        if (want_failure && o->may_miss) {
            ++may_miss;
            missed += o->status == 0;
        } else if (want_failure) {
            EXPECT_NE(o->status, 0) << o->what << ": reported as success";
        }
    }
    // A fault counted among all writes may land past the file's last write
    // (a busy machine shifts them): such a run is checked like any other
    // above, and at least one of them must have hit its file.
    if (may_miss > 0) {
        EXPECT_LT(missed, may_miss) << missed << " of " << may_miss << " ended with 0";
    }
    EXPECT_GT(outcomes.size(), 10u);
    // A kill point a run did not reach (its calls are not the same in
    // every run) is no failure, but most must be reached.
    if (!want_failure) {
        EXPECT_GT(killed * 10, outcomes.size() * 9) << killed << " of " << outcomes.size();
    }
}

} // namespace

RP_SWEEP_TEST(Faults, KilledAtEveryWriteRenameUnlinkAndOpen) {
    NEED_TOOLS();
    const std::string set = "write,rename,renameat,renameat2,unlink,unlinkat,openat";
    std::vector<std::unique_ptr<Outcome>> outcomes;
    for (const Kind &k : KINDS)
        for (const Point &p : kill_points(k, set, no_paths))
            add(outcomes, k, "killed at " + p.line,
                "-e inject=" + p.call + ":signal=KILL:when=" + std::to_string(p.when));
    run_and_check(outcomes, false);
}

RP_SWEEP_TEST(Faults, DiskFullAtEveryWriteToAFile) {
    NEED_TOOLS();
    std::vector<std::unique_ptr<Outcome>> outcomes;
    size_t new_files = 0;
    for (const Kind &k : KINDS) {
        for (const Point &p : kill_points(k, "write", own_files)) {
            add(outcomes, k, "disk full at " + p.line,
                "-e inject=write:error=ENOSPC:when=" + std::to_string(p.when));
            outcomes.back()->fault += own_files(*outcomes.back()->board);
        }
        // A new file's name is known only once it is made: counted among
        // all writes (the transcript's vary with the machine's load), the
        // disk is full from that write on.
        for (const Point &p : kill_points(k, "write", no_paths))
            if (const size_t at = p.line.find(".$$");
                p.line.find("/GT/") != std::string::npos && at < p.line.find('>') &&
                std::isdigit(static_cast<unsigned char>(p.line[at + 3]))) {
                add(outcomes, k, "disk full from " + p.line,
                    "-e inject=write:error=ENOSPC:when=" + std::to_string(p.when) + "+");
                outcomes.back()->may_miss = true;
                ++new_files;
            }
    }
    EXPECT_GT(new_files, 0u) << "no write to a new file";
    run_and_check(outcomes, true);
}

// A kill anywhere, then a mailer that writes a line to GTNETDAY.LOG before
// the next start: the line is in the day's log after it.
void mailer_writes(const Board &b) {
    const std::string line = "500/050 08:10-08:12 Mail exchanged\r\n";
    if (b.exists("GTNETDAY.LOG"))
        write_file(b.gt("GTNETDAY.LOG"), b.file("GTNETDAY.LOG") + line);
    else
        b.put("GTNETDAY.LOG", "12-20-26\r\n" + line);
}

RP_SWEEP_TEST(Faults, KilledThenAMailerWritesNoLineLost) {
    NEED_TOOLS();
    const std::string set = "write,rename,renameat,renameat2,unlink,unlinkat,openat,fsync";
    std::vector<std::unique_ptr<Outcome>> outcomes;
    for (const Point &p : kill_points(KINDS[0], set, no_paths)) {
        if (p.line.find("$$") == std::string::npos &&
            p.line.find("GTNETDAY") == std::string::npos && p.call != "fsync")
            continue;
        add(outcomes, KINDS[0], "killed at " + p.line + ", then a mailer wrote",
            "-e inject=" + p.call + ":signal=KILL:when=" + std::to_string(p.when));
        outcomes.back()->between = mailer_writes;
    }
    run_and_check(outcomes, false);
    for (const auto &o : outcomes) {
        const std::string log = o->board->file("GTNETDAY.LOG");
        EXPECT_NE(log.find("500/050 08:10-08:12 Mail exchanged\r\n"), std::string::npos)
            << o->what << "\n"
            << log;
    }
}

TEST(Faults, TwoStartsAtOnce) {
    NEED_TOOLS();
    for (int round = 0; round < 8; ++round) {
        Board b;
        typical(b);
        b.scenario("start 1 hang\n123/456 answer 1\n");
        b.write_config();
        // The first start waits inside MDRIVER; the second finds the lock.
        const std::string first = "cd " + b.dir.path + " && { " + b.env() + RP_BINARY +
                                  " 123/456 </dev/null >>transcript 2>&1 & echo $!; }";
        std::string pid;
        run_shell(first, &pid);
        for (int i = 0; i < 1200 && !b.exists("STANDIN/MDRIVER.HANG"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        ASSERT_TRUE(b.exists("STANDIN/MDRIVER.HANG")) << read_file(b.dir / "transcript");
        std::map<std::string, std::string> before;
        for (const auto &e : fs::recursive_directory_iterator(b.dir.path))
            if (e.is_regular_file()) before[e.path()] = read_file(e.path());
        std::string out;
        const int second = run_shell(
            "cd " + b.dir.path + " && " + b.env() + RP_BINARY + " 200/010 </dev/null 2>&1", &out);
        EXPECT_EQ(second, 7) << out;
        EXPECT_NE(out.find("Another Rushpoll (process " + pid.substr(0, pid.find('\n')) +
                           ") is working in this GT Power directory"),
                  std::string::npos)
            << out;
        for (const auto &[path, bytes] : before)
            EXPECT_EQ(read_file(path), bytes) << path << " changed by the second start";
        // An ending signal ends the first run with the day's log put back.
        run_shell("kill -TERM " + pid);
        // Gone, or a zombie nobody reaps here ("Z" in its stat).
        const std::string stat = "/proc/" + pid.substr(0, pid.find('\n')) + "/stat";
        auto running = [&] {
            const std::string st = read_file(stat);
            const size_t close = st.rfind(')');
            return close != std::string::npos && close + 2 < st.size() && st[close + 2] != 'Z';
        };
        for (int i = 0; i < 1200 && running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        EXPECT_FALSE(running());
        EXPECT_EQ(b.file("GTNETDAY.LOG").compare(0, DAY_LOG.size(), DAY_LOG), 0);
        EXPECT_FALSE(b.exists("$$GTND$$.$$$"));
        EXPECT_FALSE(b.exists("rushpoll.dat"));
        EXPECT_NE(read_file(b.dir / "transcript").find("Building Routing File"), std::string::npos);
    }
}

// SIGINT to the whole process group while MDRIVER runs (a Ctrl-C on the
// terminal: the child ends, then the run), and SIGHUP during the count-down
// before priority 2: each ends the run at once with 128 + the signal, the
// day's log put back and rushpoll.dat gone.
TEST(Faults, EndingSignalsPutTheLogBack) {
    NEED_TOOLS();
    struct Case {
        const char *what, *scenario, *wait_for, *kill;
        int status;
    } cases[] = {
        {"SIGINT while MDRIVER runs", "start 1 hang\n123/456 answer 1\n", "STANDIN/MDRIVER.HANG",
         "/bin/kill -INT -- -", 130},
        {"SIGHUP during a count-down", "123/456 answer 1\n200/010 answer 1\n", nullptr,
         "kill -HUP ", 129},
    };
    for (const Case &c : cases) {
        Board b;
        set_node(b.cfg[0], 0, "123456", '1');
        set_node(b.cfg[0], 1, "200010", '2');
        b.put("GTNETDAY.LOG", DAY_LOG);
        b.scenario(c.scenario);
        b.write_config();
        // The run leads a process group of its own with the interrupts at
        // their default, as in the foreground of a terminal (a job started
        // in the background by a shell has them ignored).
        run_shell("(cd " + b.dir.path +
                  " && { sh -c 'echo $$ >pid; exec setsid env --default-signal=INT,QUIT " +
                  b.env() +
                  RP_BINARY " 123/456 200/010 </dev/null >>transcript 2>&1'; echo $? >status; }) "
                            ">/dev/null 2>&1 &");
        auto ready = [&] {
            return c.wait_for
                       ? b.exists(c.wait_for)
                       : read_file(b.dir / "transcript").find("Preparing To Call Priority 2") !=
                             std::string::npos;
        };
        for (int i = 0; i < 1200 && !ready(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        ASSERT_TRUE(ready()) << c.what << "\n" << read_file(b.dir / "transcript");
        const std::string pid = read_file(b.dir / "pid");
        run_shell(c.kill + pid.substr(0, pid.find('\n')));
        // Well within the count-down's ten seconds.
        for (int i = 0; i < 320 && !fs::exists(b.dir / "status"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        EXPECT_EQ(read_file(b.dir / "status"), std::to_string(c.status) + "\n") << c.what;
        EXPECT_EQ(b.file("GTNETDAY.LOG").compare(0, DAY_LOG.size(), DAY_LOG), 0) << c.what;
        EXPECT_FALSE(b.exists("$$GTND$$.$$$")) << c.what;
        EXPECT_FALSE(b.exists("rushpoll.dat")) << c.what;
    }
}

// A commit the disk refuses, of a file or of the directory after a rename:
// a write failure (8), and nothing of the day's log is lost.
RP_SWEEP_TEST(Faults, EveryFailedCommitIsAWriteFailure) {
    NEED_TOOLS();
    std::vector<std::unique_ptr<Outcome>> outcomes;
    size_t dirs = 0;
    for (const Kind &k : KINDS)
        for (const Point &p : kill_points(k, "fsync", no_paths)) {
            dirs += p.line.find("/GT>") != std::string::npos;
            add(outcomes, k, "fsync fails at " + p.line,
                "-e inject=fsync:error=EIO:when=" + std::to_string(p.when));
        }
    EXPECT_GT(dirs, 0u) << "no commit of the GT Power directory";
    run_and_check(outcomes, true);
    for (const auto &o : outcomes)
        EXPECT_EQ(o->status, 8) << o->what;
}

// The day's log cannot be set aside (its rename fails): a write failure
// that names the file and the reason, the log as it was.
RP_SWEEP_TEST(Faults, ASetAsideThatFailsIsAWriteFailure) {
    NEED_TOOLS();
    Board b;
    typical(b);
    b.write_config();
    const std::string trace = b.dir / "trace";
    run_shell(command(b, "strace -qq -o " + trace + " -e trace=rename,renameat,renameat2 ",
                      KINDS[0].args));
    std::istringstream in(read_file(trace));
    std::string call;
    int when = 0;
    std::map<std::string, int> calls;
    for (std::string line; std::getline(in, line) && when == 0;) {
        const std::string name = line.substr(0, line.find('('));
        ++calls[name];
        if (line.find("GTNETDAY.LOG\"") != std::string::npos &&
            line.find("$$GTND$$.$$$") > line.find("GTNETDAY.LOG")) {
            call = name;
            when = calls[name];
        }
    }
    ASSERT_NE(when, 0) << read_file(trace);
    Board c;
    typical(c);
    c.write_config();
    std::string out;
    const int status = run_shell("cd " + c.dir.path + " && " + c.env() +
                                     "strace -qq -o /dev/null -e inject=" + call +
                                     ":error=EXDEV:when=" + std::to_string(when) + " " +
                                     RP_BINARY " " + KINDS[0].args + " </dev/null 2>&1",
                                 &out);
    EXPECT_EQ(status, 8) << out;
    EXPECT_NE(out.find("Unable to Write"), std::string::npos) << out;
    EXPECT_NE(out.find("$$GTND$$.$$$"), std::string::npos) << out;
    EXPECT_NE(out.find("Invalid cross-device link"), std::string::npos) << out;
    EXPECT_EQ(c.file("GTNETDAY.LOG"), DAY_LOG);
    EXPECT_FALSE(c.exists("$$GTND$$.$$$"));
}
