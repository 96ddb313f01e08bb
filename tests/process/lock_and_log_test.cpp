// Around a run, on whole runs of the built program: a lock that cannot be
// taken ends the start before anything runs, an import holds the lock only
// once its input is in, and a log that takes nothing never holds up a run
// nor the signal that ends it.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "board.h"

namespace {

namespace fs = std::filesystem;

const std::string DAY_LOG = dos_text("12-20-26\n100/100 08:00-08:05 Mail exchanged\n");

// Every file under the board and its bytes.
std::map<std::string, std::string> snapshot(const Board &b) {
    std::map<std::string, std::string> files;
    for (const auto &e : fs::recursive_directory_iterator(b.dir.path))
        if (e.is_regular_file() && !e.is_symlink()) files[e.path()] = read_file(e.path());
    return files;
}

const std::string NOBODY = "setpriv --reuid=65534 --regid=65534 --clear-groups ";

// Whether the cases of permission can be made here: as a user, or as root
// when nobody can run the program (a build under /root cannot).
bool permission_can_fail() {
    // Tried the way the cases start it: from a board's directory, by env.
    static const bool can =
        geteuid() != 0 || run_shell("cd " + fs::temp_directory_path().string() + " && " + NOBODY +
                                    "env GTPATH=/ " RP_BINARY " --version >/dev/null 2>&1") == 0;
    return can;
}

// Root opens a file of mode 000 and makes a directory anywhere: the cases
// of permission run as nobody then, on a board nobody may read.
std::string as_other(const Board &b) {
    if (geteuid() != 0) return "";
    for (const auto &e : fs::recursive_directory_iterator(b.dir.path))
        if (e.is_directory() && !e.is_symlink())
            fs::permissions(e.path(), fs::perms(0755), fs::perm_options::replace);
    fs::permissions(b.dir.path, fs::perms(0755), fs::perm_options::replace);
    return NOBODY;
}

// A lock that cannot be taken, whatever the reason, ends a run and an
// import with 8, the path and the reason; nothing runs and no file changes.
TEST(LockFailsClosed, ALockThatCannotBeTakenEndsTheStartWithEight) {
    NEED_FAKETIME();
    struct Case {
        const char *what;
        std::function<std::string(Board &)> make; // the prefix of the start
        const char *path;                         // under GT/
        const char *reason;
        bool permission = false; // a case of permission
        bool of_korvale = false; // the reason follows "the directory <KORVALE> "
    } cases[] = {
        {"the lock file a directory",
         [](Board &b) {
             fs::create_directory(b.gt("KORVALE/RUSHPOLL.LCK"));
             return std::string();
         },
         "KORVALE/RUSHPOLL.LCK", "Is a directory"},
        {"the lock file a symbolic link",
         [](Board &b) {
             write_file(b.dir / "elsewhere", "not the lock\n");
             fs::create_symlink(b.dir / "elsewhere", b.gt("KORVALE/RUSHPOLL.LCK"));
             return std::string();
         },
         "KORVALE/RUSHPOLL.LCK", "it is a symbolic link"},
        {"the lock file a dangling symbolic link",
         [](Board &b) {
             fs::create_symlink(b.dir / "nowhere", b.gt("KORVALE/RUSHPOLL.LCK"));
             return std::string();
         },
         "KORVALE/RUSHPOLL.LCK", "it is a symbolic link"},
        {"the lock file of mode 000",
         [](Board &b) {
             write_file(b.gt("KORVALE/RUSHPOLL.LCK"), "");
             fs::permissions(b.gt("KORVALE/RUSHPOLL.LCK"), fs::perms::none,
                             fs::perm_options::replace);
             return as_other(b);
         },
         "KORVALE/RUSHPOLL.LCK", "Permission denied", true},
        {"KORVALE a file",
         [](Board &b) {
             fs::remove_all(b.gt("KORVALE"));
             write_file(b.gt("KORVALE"), "not a directory\n");
             return std::string();
         },
         "KORVALE/RUSHPOLL.LCK", "Not a directory"},
        {"KORVALE another user's link",
         [](Board &b) {
             fs::remove_all(b.gt("KORVALE"));
             fs::create_directory(b.dir / "elsewhere");
             fs::create_directory_symlink(b.dir / "elsewhere", b.gt("KORVALE"));
             if (lchown(b.gt("KORVALE").c_str(), 65534, 65534) != 0) return std::string("-");
             return std::string();
         },
         "KORVALE/RUSHPOLL.LCK", "is another user's symbolic link", false, true},
        {"KORVALE cannot be made",
         [](Board &b) {
             fs::remove_all(b.gt("KORVALE"));
             const std::string prefix = as_other(b);
             if (prefix.empty())
                 fs::permissions(b.gt(""), fs::perms(0555), fs::perm_options::replace);
             return prefix;
         },
         "KORVALE/RUSHPOLL.LCK", nullptr, true},
    };
    for (const char *start : {"123/456", "--import board.txt"}) {
        for (const Case &c : cases) {
            const std::string what = std::string(c.what) + ", " + start;
            if (c.permission && !permission_can_fail()) {
                std::printf("not tested here: %s (nobody cannot run %s)\n", what.c_str(),
                            RP_BINARY);
                continue;
            }
            Board b;
            set_node(b.cfg[0], 0, "123456", '1');
            b.scenario("123/456 answer 1\n");
            b.put("GTNETDAY.LOG", DAY_LOG);
            b.write_config();
            run_shell("cd " + b.dir.path + " && env GTPATH=" + b.gt("") +
                      " " RP_BINARY " --export >board.txt");
            const std::string prefix = c.make(b);
            if (prefix == "-") {
                std::printf("not tested here: %s (no link can be given to another user)\n",
                            what.c_str());
                continue;
            }
            const auto before = snapshot(b);
            // A start from cron says why in the log as well.
            TempDir logs;
            const std::string log = logs / "rushpoll.log";
            std::string out;
            const int status =
                run_shell("cd " + b.dir.path + " && " + prefix + b.env() + "RUSHPOLL_LOG=" + log +
                              " " RP_BINARY " " + start + " </dev/null 2>&1",
                          &out);
            EXPECT_EQ(status, 8) << what << "\n" << out;
            const std::string korvale = "the directory " + b.gt("KORVALE");
            const std::string reason = !c.reason ? korvale + " cannot be made: Permission denied"
                                       : c.of_korvale ? korvale + " " + c.reason
                                                      : std::string(c.reason);
            EXPECT_TRUE(has(out, "Cannot lock " + b.gt(c.path) + ": " + reason +
                                     "; this Rushpoll ends without touching the GT Power "
                                     "directory"))
                << what << "\n"
                << out;
            // (An import ends before the log is opened; another user cannot
            // write it.)
            if (prefix.empty() && std::string(start) == "123/456") {
                EXPECT_TRUE(has(read_file(log), "Cannot lock " + b.gt(c.path) + ": " + reason))
                    << what;
            }
            EXPECT_TRUE(snapshot(b) == before) << what << ": a file changed";
            EXPECT_FALSE(b.exists("STANDIN/MDRIVER.N")) << what << ": MDRIVER ran";
            EXPECT_FALSE(b.exists("rushpoll.dat")) << what;
            fs::permissions(b.gt(""), fs::perms(0755), fs::perm_options::replace);
        }
    }
}

// A start of the built program in the background, its pid known.
struct Started {
    pid_t pid = -1;
    Started(const std::vector<std::string> &argv, const std::vector<std::string> &env, int in,
            const std::string &out) {
        pid = fork();
        if (pid != 0) return;
        dup2(in, 0);
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        for (const std::string &e : env)
            putenv(const_cast<char *>(e.c_str()));
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execv(RP_BINARY, args.data());
        _exit(127);
    }
    ~Started() {
        if (pid > 0 && !ended()) kill(pid, SIGKILL);
        end_status();
    }
    bool ended() {
        if (pid <= 0 || status >= 0) return true;
        int st = 0;
        if (waitpid(pid, &st, WNOHANG) != pid) return false;
        status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        return true;
    }
    int end_status() {
        wait_until([&] { return ended(); });
        return status;
    }
    // Waiting in a read of standard input (/proc/PID/syscall: read, fd 0).
    bool reading_input() const {
        const std::string sc = read_file("/proc/" + std::to_string(pid) + "/syscall");
        return sc.rfind("0 0x0 ", 0) == 0;
    }
    int status = -1;
};

// An import from a pipe that stays open and says nothing holds no lock: a
// start meanwhile is not refused, and the import still goes on when its
// text comes.
TEST(LockFailsClosed, AnImportWaitingForItsInputHoldsNoLock) {
    Board b;
    b.write_config();
    run_shell("cd " + b.dir.path + " && env GTPATH=" + b.gt("") +
              " " RP_BINARY " --export >board.txt");
    const std::string text = read_file(b.dir / "board.txt");
    ASSERT_FALSE(text.empty());
    int pipe_fds[2];
    ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0); // the write end ours alone
    Started first({"rushpoll", "--import", "-"}, {"GTPATH=" + b.gt("")}, pipe_fds[0],
                  b.dir / "first");
    close(pipe_fds[0]);
    ASSERT_TRUE(wait_until([&] { return first.reading_input() || first.ended(); }))
        << read_file(b.dir / "first");
    ASSERT_FALSE(first.ended()) << read_file(b.dir / "first");

    std::string out;
    const int second = run_shell("cd " + b.dir.path + " && env GTPATH=" + b.gt("") +
                                     " " RP_BINARY " --import board.txt 2>&1 </dev/null",
                                 &out);
    EXPECT_EQ(second, 0) << out;
    EXPECT_FALSE(has(out, "Another Rushpoll")) << out;

    ASSERT_EQ(write(pipe_fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(pipe_fds[1]);
    EXPECT_EQ(first.end_status(), 0) << read_file(b.dir / "first");
    EXPECT_TRUE(has(read_file(b.dir / "first"), "Nine configurations imported"));
}

// A log FIFO whose reader has stopped reading: the run goes on, says so
// once, counts the lines it could not write in the report, and SIGTERM
// still ends it at once with the day's log put back.
TEST(LogNeverStopsARun, AStalledFifoLogAndSigterm) {
    NEED_FAKETIME();
    Board b;
    set_node(b.cfg[0], 0, "123456", '1');
    set_node(b.cfg[0], 1, "200010", '2');
    b.put("GTNETDAY.LOG", DAY_LOG);
    b.scenario("start 1 hang\n123/456 answer 1\n");
    b.write_config();
    const std::string fifo = b.dir / "rushpoll.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The reader is there and reads nothing; the FIFO is full.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const int filler = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(filler, 0);
    const std::string block(4096, 'f');
    while (write(filler, block.data(), block.size()) > 0) {
    }
    while (write(filler, "f", 1) == 1) {
    }
    close(filler);

    run_shell("(cd " + b.dir.path + " && { sh -c 'echo $$ >pid; exec setsid " + b.env() +
              "RUSHPOLL_LOG=" + fifo +
              " " RP_BINARY
              " 123/456 200/010 </dev/null >>transcript 2>&1'; echo $? >status; }) >/dev/null "
              "2>&1 &");
    ASSERT_TRUE(wait_until([&] { return has(read_file(b.dir / "pid"), "\n"); }));
    const std::string pid = first_line(read_file(b.dir / "pid"));
    if (!wait_until([&] { return b.exists("STANDIN/MDRIVER.HANG"); })) {
        run_shell("kill -KILL " + pid);
        wait_until([&] { return fs::exists(b.dir / "status"); });
        close(reader);
        FAIL() << "the run stopped before MDRIVER:\n" << read_file(b.dir / "transcript");
    }
    run_shell("kill -TERM " + pid);
    // A bound that only ends a failing wait.
    const bool ended = wait_until([&] { return fs::exists(b.dir / "status"); });
    if (!ended) run_shell("kill -KILL " + pid);
    wait_until([&] { return fs::exists(b.dir / "status"); });
    const std::string transcript = read_file(b.dir / "transcript");
    EXPECT_TRUE(ended) << transcript;
    EXPECT_EQ(read_file(b.dir / "status"), "143\n") << transcript;
    EXPECT_EQ(b.file("GTNETDAY.LOG").compare(0, DAY_LOG.size(), DAY_LOG), 0);
    EXPECT_FALSE(b.exists("$$GTND$$.$$$"));
    EXPECT_FALSE(b.exists("rushpoll.dat"));
    const std::string warning =
        "rushpoll: the log " + fifo + " (RUSHPOLL_LOG) takes nothing just now";
    EXPECT_TRUE(has(transcript, warning)) << transcript;
    EXPECT_EQ(transcript.find(warning), transcript.rfind(warning)) << transcript;
    EXPECT_TRUE(has(transcript, "Run ended: ended by SIGTERM\n")) << transcript;
    // At least "Building Routing File" was dropped, and counted.
    EXPECT_TRUE(std::regex_search(
        transcript, std::regex("\nRUSHPOLL_LOG: [1-9][0-9]* lines? could not be written\n$")))
        << transcript;
    // Nothing of the run got into the FIFO, not even part of a line.
    std::string got;
    char buf[4096];
    ssize_t n;
    while ((n = read(reader, buf, sizeof buf)) > 0)
        got.append(buf, static_cast<size_t>(n));
    close(reader);
    EXPECT_EQ(got.find_first_not_of('f'), std::string::npos);
}

} // namespace
