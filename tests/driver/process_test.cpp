// The built program at process level: exit codes, texts and the files it
// leaves behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace {

struct RunResult {
    int status;
    std::string out;
};

// `env` holds NAME=value words and `args` the arguments; the shell splits both at blanks. An
// inherited GTPATH is removed, so a test that wants one must pass it. Input is empty, and error
// output is mixed into `out`.
RunResult run_rushpoll(const std::string &env, const std::string &args) {
    RunResult r;
    r.status = run_shell("env -u GTPATH RUSHPOLL_NO_TERMINAL=1 " + env + " " RP_BINARY " " + args +
                             " 2>&1 </dev/null",
                         &r.out);
    return r;
}

TEST(Process, VersionAndHelp) {
    RunResult v = run_rushpoll("", "--version");
    EXPECT_EQ(v.status, 0);
    // The whole output is compared, error output included, so nothing else may be printed. The
    // text has to follow the program's version.
    EXPECT_EQ(v.out, "Rushpoll 1.43.5\n");
    RunResult h = run_rushpoll("", "--help");
    EXPECT_EQ(h.status, 0);
    EXPECT_NE(h.out.find("Rushpoll 1.43.5"), std::string::npos);
    EXPECT_NE(h.out.find("/T:hh:mm"), std::string::npos);
}

TEST(Process, MissingGtpathEndsWithOne) {
    RunResult r = run_rushpoll("", "123/456");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("GTPATH Environment Variable Not Set"), std::string::npos);
}

TEST(Process, UnopenableConfigurationEndsWithFour) {
    TempDir dir;
    // A directory in the file's place cannot be opened for writing even by root, which file
    // permissions would not ensure.
    std::filesystem::create_directories(dir / "KORVALE/RUSHPOLL.CNF");
    RunResult r = run_rushpoll("GTPATH=" + dir.path + "/", "");
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.out.find("Perror: "), std::string::npos);
    EXPECT_NE(r.out.find("Fatal Error Reading Configuration"), std::string::npos);
}

TEST(Process, ShortFileIgnoresArgumentsAndWritesNineCopies) {
    TempDir dir;
    std::filesystem::create_directory(dir / "KORVALE");
    // Less than half of the first record, which is 1004 bytes long.
    std::string head(500, ' ');
    head[0] = static_cast<char>(145);
    head[1] = 0;
    write_file(dir / "KORVALE/RUSHPOLL.CNF", head);
    // The arguments count for nothing; the rewrite and why no node is
    // called are said.
    RunResult r = run_rushpoll("GTPATH=" + dir.path + "/", "/C3 123/456");
    EXPECT_EQ(r.status, 10) << r.out;
    EXPECT_NE(r.out.find("/KORVALE/RUSHPOLL.CNF is cut short: 500 bytes"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("The node arguments are not applied to a configuration file that was "
                         "cut short"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(read_file(dir / "KORVALE/RUSHPOLL.BAK"), head);
    std::string file = read_file(dir / "KORVALE/RUSHPOLL.CNF");
    // Nine records of 1004 bytes; record n, counted from 0, starts at n * 1004.
    ASSERT_EQ(file.size(), 9036u);
    for (int n = 1; n < 9; ++n)
        EXPECT_EQ(file.substr(n * 1004, 1004), file.substr(0, 1004));
    EXPECT_EQ(file.substr(0, 500), head);
    // Offset 941 lies beyond the 500 bytes that were there, so this name was filled in by the
    // program.
    EXPECT_EQ(file.substr(941, 12), "ROUTING.BBS ");
}

TEST(Process, FirstStartCreatesTheDefaultFile) {
    TempDir dir;
    // No slash ends the path here, unlike in the other tests, and KORVALE does not exist yet.
    RunResult r = run_rushpoll("GTPATH=" + dir.path, "");
    EXPECT_EQ(r.status, 6) << r.out;
    std::string file = read_file(dir / "KORVALE/RUSHPOLL.CNF");
    ASSERT_EQ(file.size(), 9036u);
    EXPECT_EQ(file.substr(991, 12), "MDIST.COM   ");
    // 8032 is 8 * 1004, the start of the last record.
    EXPECT_EQ(file.substr(8032 + 941, 12), "ROUTING.BBS ");
}

TEST(Process, EditorWithoutATerminalEndsWithSixAndSavesNothing) {
    TempDir dir;
    // This run is only there to create the default file that the later ones must leave untouched.
    run_rushpoll("GTPATH=" + dir.path + "/", "");
    const std::string before = read_file(dir / "KORVALE/RUSHPOLL.CNF");
    ASSERT_EQ(before.size(), 9036u);
    TempDir logs;
    const std::string log = logs / "rushpoll.log";
    for (const char *args : {"", "/C3", "/X"}) {
        RunResult r;
        // The order of the redirections matters: error output goes to the captured stream first,
        // then standard output is dropped. The other way round both would be lost.
        r.status = run_shell("env -u GTPATH RUSHPOLL_NO_TERMINAL=1 RUSHPOLL_LOG=" + log +
                                 " GTPATH=" + dir.path + "/ " RP_BINARY " " + args +
                                 " 2>&1 >/dev/null </dev/null",
                             &r.out);
        EXPECT_EQ(r.status, 6) << args;
        // Only /X adds a warning in front. The first character is tested before the second, as the
        // empty argument string has no second one.
        EXPECT_EQ(r.out, std::string(*args == '/' && args[1] == 'X'
                                         ? "/X is ignored: not /Cn, /NC, /T:hh:mm or net/node\n"
                                         : "") +
                             "Rushpoll needs a terminal for the editor; give node arguments or "
                             "/NC to run unattended\n")
            << args;
        EXPECT_EQ(read_file(dir / "KORVALE/RUSHPOLL.CNF"), before) << args;
    }
    // A start from cron finds why in the log: one line for each start.
    const std::string text = read_file(log);
    // Counts the message with its line end; stepping `at` on by one keeps the search from finding
    // the same place again.
    size_t lines = 0;
    for (size_t at = 0; (at = text.find(" Rushpoll needs a terminal for the editor; give node "
                                        "arguments or /NC to run unattended\n",
                                        at)) != std::string::npos;
         ++at)
        ++lines;
    EXPECT_EQ(lines, 3u) << text;
}

} // namespace
