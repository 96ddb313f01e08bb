// The log of RUSHPOLL_LOG: every transcript line, terminal or not, stamped
// with the date and time; a log that fails never stops the program.
#include "pc/clock.h"
#include "pc/console.h"
#include "pc/face.h"
#include "pc/machine.h"
#include "pc/transcript.h"
#include "support/test_support.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

namespace {

// The path reaches the log only through the environment, so it is set before the log is opened.
// Closing first drops a log left open by an earlier test. The variable stays set afterwards.
void open_log(const std::string &path) {
    setenv("RUSHPOLL_LOG", path.c_str(), 1);
    transcript_close_log();
    transcript_open_log();
}

// In a child: standard output to `out`, console text and messages without
// a terminal and then with one.
void log_both_ways(const std::string &log, const std::string &out) {
    // Exit codes 90 and 91 tell which step of the setup failed; the parent accepts only 0.
    if (!std::freopen(out.c_str(), "w", stdout)) std::exit(90);
    pc_machine_init(PcAdapter::vga);
    pc_clock_virtual({2026, 12, 20, 10, 50, 0, 0});
    open_log(log);
    // The blank lines and carriage returns around the text must leave no lines of their own in the
    // log.
    con_cputs("\n\n\rERROR! Unable to Open C:\\GT\\ROUTING.BBS\n\r");
    transcript_line("Building Routing File Please Stand By");
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) std::exit(91);
    // From here the text goes to the pseudo-terminal, so standard output must stay as it was.
    face_init_on(slave, "xterm");
    face_open();
    // 61 seconds turn 10:50:00 into 10:51:01, which shows that the time is taken for each line and
    // not once at opening.
    pc_clock_advance_ms(61 * 1000);
    con_cputs("Error Opening C:\\GT\\RUSHPOLL.DAT\r\n\n");
    // CDh is the double bar of code page 437; the log holds it as UTF-8.
    transcript_line("Checking For ABSOLUTE Nodes \xCD Please Stand By");
    face_close();
    std::exit(0);
}

// The redirected output, the virtual clock and the terminal stay in the child, and the parent
// judges by the two files alone. The line written beforehand must survive, as the log is appended
// to.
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
    // The stamp takes 19 characters and a space. The clock is not set here, so only its length and
    // two separators are checked.
    ASSERT_EQ(text.size(), 20 + std::string("Node 123/456: not reached today\n").size()) << text;
    EXPECT_EQ(text.substr(20), "Node 123/456: not reached today\n");
    EXPECT_EQ(text[4], '-');
    EXPECT_EQ(text[13], ':');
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
        // Both captures are already running, since a path that cannot be opened warns here.
        // /dev/full opens normally and fails on writing, so its warning comes with a line.
        open_log(c.path);
        transcript_line("First");
        transcript_line("Second");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "First\nSecond\n") << c.path;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("rushpoll: " + std::string(c.warning) + " " + c.path), 0u)
            << c.path << ": " << err;
        // The first newline is also the last character: one warning, though two lines were logged.
        EXPECT_EQ(err.find('\n'), err.size() - 1) << c.path << ": " << err;
        transcript_close_log();
    }
    unsetenv("RUSHPOLL_LOG");
}

} // namespace
