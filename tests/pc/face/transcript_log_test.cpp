// The log of RUSHPOLL_LOG: every transcript line, terminal or not, stamped
// with the date and time; a log that fails never stops the program.
#include "pc/dos/console.h"
#include "pc/face/face.h"
#include "pc/face/transcript.h"
#include "pc/machine/clock.h"
#include "pc/machine/machine.h"
#include "support/test_support.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As a program begins: no terminal in use (a test before may have left
// one up) and no console line waiting, then the log.
void open_log(const std::string &path) {
    face_close();
    setenv("RUSHPOLL_NO_TERMINAL", "1", 1);
    face_init();
    unsetenv("RUSHPOLL_NO_TERMINAL");
    transcript_forget_();
    setenv("RUSHPOLL_LOG", path.c_str(), 1);
    transcript_close_log();
    transcript_open_log();
}

// In a child: standard output to `out`, console text and messages without
// a terminal and then with one.
void log_both_ways(const std::string &log, const std::string &out) {
    if (!std::freopen(out.c_str(), "w", stdout)) std::exit(90);
    pc_machine_init(PcAdapter::vga);
    pc_clock_virtual({2026, 12, 20, 10, 50, 0, 0});
    open_log(log);
    con_cputs("\n\n\rERROR! Unable to Open C:\\GT\\ROUTING.BBS\n\r");
    transcript_line("Building Routing File Please Stand By");
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) std::exit(91);
    face_init_on(slave, "xterm");
    face_open();
    pc_clock_advance_ms(61 * 1000);
    con_cputs("Error Opening C:\\GT\\RUSHPOLL.DAT\r\n\n");
    transcript_line("Checking For ABSOLUTE Nodes \xCD Please Stand By");
    face_close();
    std::exit(0);
}

TEST(TranscriptLogDeath, EveryLineStampedTerminalOrNot) {
    TempDir dir;
    const std::string log = dir / "rushpoll.log", out = dir / "stdout";
    write_file(log, "2026-12-19 23:00:00 an earlier run\n");
    EXPECT_EXIT(log_both_ways(log, out), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_file(log),
              "2026-12-19 23:00:00 an earlier run\n"
              "2026-12-20 10:50:00 ERROR! Unable to Open C:\\GT\\ROUTING.BBS\n"
              "2026-12-20 10:50:00 Building Routing File Please Stand By\n"
              "2026-12-20 10:51:01 Error Opening C:\\GT\\RUSHPOLL.DAT\n"
              "2026-12-20 10:51:01 Checking For ABSOLUTE Nodes ═ Please Stand By\n");
    // With the screen up standard output gets none of it.
    EXPECT_EQ(read_file(out), "ERROR! Unable to Open C:\\GT\\ROUTING.BBS\n"
                              "Building Routing File Please Stand By\n");
}

TEST(TranscriptLog, ReportLinesGoToStandardOutputAndTheLog) {
    TempDir dir;
    const std::string log = dir / "rushpoll.log";
    open_log(log);
    testing::internal::CaptureStdout();
    transcript_report("Node 123/456: not reached today");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Node 123/456: not reached today\n");
    transcript_close_log();
    const std::string text = read_file(log);
    ASSERT_EQ(text.size(), 20 + std::string("Node 123/456: not reached today\n").size()) << text;
    EXPECT_EQ(text.substr(20), "Node 123/456: not reached today\n");
    EXPECT_EQ(text[4], '-');
    EXPECT_EQ(text[13], ':');
}

// A note that ends a start goes to standard error and, as shown (host paths
// in UTF-8 kept), to the log: nothing to standard output.
TEST(TranscriptLog, AnEndingNoteGoesToStandardErrorAndTheLog) {
    TempDir dir;
    const std::string log = dir / "rushpoll.log";
    open_log(log);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    transcript_end_note("Cannot lock /srv/b\xC3\xA4r/KORVALE/RUSHPOLL.LCK: Is a directory\tnow\n\n"
                        "  second line  ");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Cannot lock /srv/b\xC3\xA4r/KORVALE/RUSHPOLL.LCK: Is a directory\tnow\n\n"
              "  second line  \n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    transcript_close_log();
    const std::string text = read_file(log);
    ASSERT_EQ(text.size(), 20 * 2 + 63 + 12) << text;
    EXPECT_EQ(text.substr(20, 63),
              "Cannot lock /srv/b\xC3\xA4r/KORVALE/RUSHPOLL.LCK: Is a directory now\n");
    EXPECT_EQ(text.substr(20 + 63 + 20), "second line\n");
    unsetenv("RUSHPOLL_LOG");
}

TEST(TranscriptLog, ALogThatFailsWarnsOnceAndNothingElseChanges) {
    TempDir dir;
    struct Case {
        std::string path;
        const char *warning;
    } cases[] = {
        {dir / "no/such/dir/rushpoll.log", "cannot open the log"},
        {dir.path, "cannot open the log"},     // a directory
        {"/dev/full", "cannot write the log"}, // the disk is full
    };
    for (const Case &c : cases) {
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        open_log(c.path);
        transcript_line("First");
        transcript_line("Second");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "First\nSecond\n") << c.path;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("rushpoll: " + std::string(c.warning) + " " + c.path), 0u)
            << c.path << ": " << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << c.path << ": " << err;
        transcript_close_log();
    }
    unsetenv("RUSHPOLL_LOG");
}

// What a FIFO holds now.
std::string drain(int reader) {
    std::string got;
    char buf[4096];
    ssize_t n;
    while ((n = read(reader, buf, sizeof buf)) > 0)
        got.append(buf, static_cast<size_t>(n));
    return got;
}

// In a child that a log which waited would hang (the alarm ends it): a
// FIFO of one page whose reader does not read.
void stalled_fifo(const std::string &fifo, const std::string &out) {
    alarm(20);
    if (!std::freopen(out.c_str(), "w", stderr)) std::exit(90);
    pc_machine_init(PcAdapter::vga);
    pc_clock_virtual({2026, 12, 20, 10, 50, 0, 0});
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    if (reader < 0) std::exit(91);
    open_log(fifo);
    if (fcntl(reader, F_SETPIPE_SZ, 4096) < 0) std::exit(92);
    // Half a line gets in, the rest is dropped: the next line starts afresh.
    transcript_line(std::string(5000, 'x'));
    transcript_line("Dropped while the FIFO is full");
    if (transcript_log_dropped() != 2) std::exit(93);
    const std::string first = drain(reader);
    if (first != "2026-12-20 10:50:00 " + std::string(4096 - 20, 'x')) std::exit(94);
    // The reader catches up: the log goes on.
    transcript_line("Building Routing File Please Stand By");
    transcript_line("Checking For ABSOLUTE Nodes Please Stand By");
    if (drain(reader) != "\n2026-12-20 10:50:00 Building Routing File Please Stand By\n"
                         "2026-12-20 10:50:00 Checking For ABSOLUTE Nodes Please Stand By\n")
        std::exit(95);
    // Full again.
    const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    while (writer >= 0 && write(writer, "f", 1) == 1) {
    }
    transcript_line("Preparing To Call Priority 2 Nodes");
    std::exit(transcript_log_dropped() == 3 ? 0 : 96);
}

TEST(TranscriptLogDeath, AFifoWhoseReaderStallsDropsLinesAndNeverWaits) {
    TempDir dir;
    const std::string fifo = dir / "rushpoll.fifo", err = dir / "stderr";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EXIT(stalled_fifo(fifo, err), ::testing::ExitedWithCode(0), "");
    // One warning, however many lines were dropped.
    const std::string text = read_file(err);
    EXPECT_EQ(text, "rushpoll: the log " + fifo +
                        " (RUSHPOLL_LOG) takes nothing just now; its lines are dropped until it "
                        "does and counted in the report\n");
}

// A FIFO nobody reads fails the open at once, as a log that cannot be opened.
TEST(TranscriptLog, AFifoWithoutAReaderIsALogThatCannotBeOpened) {
    TempDir dir;
    const std::string fifo = dir / "rushpoll.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    testing::internal::CaptureStderr();
    open_log(fifo);
    transcript_log("Building Routing File Please Stand By");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("rushpoll: cannot open the log " + fifo), 0u) << err;
    EXPECT_EQ(transcript_log_dropped(), 1);
    transcript_close_log();
    unsetenv("RUSHPOLL_LOG");
}

} // namespace
