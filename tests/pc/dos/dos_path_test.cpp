// DOS paths on the host: drives, separators, names without regard to case.
#include "dos_fixture.h"
#include "pc/dos/dos.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

using DosPath = DosTest;

namespace {

// Started again under strace by a test below: renames RP_RENAME_FROM to
// RP_RENAME_TO and ends at once, with 0 or the errno.
const bool g_rename_child = [] {
    const char *from = std::getenv("RP_RENAME_FROM"), *to = std::getenv("RP_RENAME_TO");
    if (from && to) std::_Exit(dos_rename(from, to) == 0 ? 0 : errno);
    return false;
}();

} // namespace

TEST_F(DosPath, NamesDifferingOnlyInCaseAreOneFile) {
    write_file(t / "rushpoll.dat", "first");
    EXPECT_EQ(dos_host_path(t.path + "\\RUSHPOLL.DAT"), t / "rushpoll.dat");
    {
        DosFile f(dos_fopen(t.path + "\\RUSHPOLL.DAT", "w"));
        ASSERT_TRUE(f);
        dos_fputs("second", f.get());
    }
    EXPECT_EQ(names_in(t.path), std::vector<std::string>{"rushpoll.dat"});
    EXPECT_EQ(read_file(t / "rushpoll.dat"), "second");
    EXPECT_TRUE(dos_exists(t.path + "/RuShPoLl.DaT"));
}

TEST_F(DosPath, MissingNamesAreCreatedAsSpelled) {
    fs::create_directory(t / "gt");
    ASSERT_EQ(dos_mkdir(t.path + "\\GT\\KORVALE"), 0);
    DosFile f(dos_fopen(t.path + "\\GT\\korvale\\RushPoll.Cnf", "wb"));
    ASSERT_TRUE(f);
    EXPECT_EQ(names_in(t.path), std::vector<std::string>{"gt"});
    EXPECT_EQ(names_in(t / "gt"), std::vector<std::string>{"KORVALE"});
    EXPECT_EQ(names_in(t / "gt/KORVALE"), std::vector<std::string>{"RushPoll.Cnf"});
    // Below a missing directory every name keeps its spelling.
    EXPECT_EQ(dos_host_path(t.path + "\\NEW\\Sub\\x.TXT"), t / "NEW/Sub/x.TXT");
}

TEST_F(DosPath, ExactSpellingWinsOverOtherCases) {
    write_file(t / "abc", "1");
    write_file(t / "ABC", "2");
    write_file(t / "Abc", "3");
    EXPECT_EQ(dos_host_path(t.path + "\\abc"), t / "abc");
    EXPECT_EQ(dos_host_path(t.path + "\\Abc"), t / "Abc");
    // No exact one: the first in name order, every time.
    EXPECT_EQ(dos_host_path(t.path + "\\aBC"), t / "ABC");
}

TEST_F(DosPath, DriveLettersMapThroughTheEnvironment) {
    fs::create_directories(t / "gt/MailOut");
    setenv("RUSHPOLL_DRIVE_C", (t.path + "/").c_str(), 1);
    struct Case {
        const char *dos;
        std::string host;
    } cases[] = {
        {"C:\\GT\\ROUTING.BBS", t / "gt/ROUTING.BBS"},
        {"c:/gt/mailout/", t / "gt/MailOut"},
        {"C:\\gt\\\\MAILOUT", t / "gt/MailOut"},
        {"C:GT", t / "gt"}, // drive-relative: from the drive's root
        {"C:", t.path},
        {"Q:\\tmp", "/tmp"}, // a letter that is not set maps to /
    };
    for (const auto &c : cases)
        EXPECT_EQ(dos_host_path(c.dos), c.host) << c.dos;
}

TEST_F(DosPath, RootedNamesUseTheCurrentDrive) {
    fs::create_directories(t / "c/mailout");
    fs::create_directories(t / "d");
    setenv("RUSHPOLL_DRIVE_C", (t / "c").c_str(), 1);
    setenv("RUSHPOLL_DRIVE_D", (t / "d").c_str(), 1);
    dos_setdisk(2);
    EXPECT_EQ(dos_getdisk(), 2);
    EXPECT_EQ(fs::current_path().string(), canon(t / "c"));
    EXPECT_EQ(dos_host_path("\\MAILOUT\\G0*.*"), t / "c/mailout/G0*.*");
    EXPECT_EQ(dos_host_path("mailout"), "mailout"); // relative to the current directory
    dos_setdisk(3);
    EXPECT_EQ(dos_getdisk(), 3);
    EXPECT_EQ(fs::current_path().string(), canon(t / "d"));
    EXPECT_EQ(dos_host_path("\\MAILOUT"), t / "d/MAILOUT");
    // A forward slash at the start is the host's root, whatever the drive.
    EXPECT_EQ(dos_host_path(t.path + "/C/MAILOUT"), t / "c/mailout");
}

TEST_F(DosPath, HostGtpathWithTheProgramsBackslash) {
    fs::create_directories(t / "gt/KORVALE");
    setenv("RUSHPOLL_DRIVE_C", "/nonexistent", 1);
    dos_setdisk(0); // drive A, unset: root "/"
    EXPECT_EQ(dos_host_path(t.path + "/gt\\KORVALE\\RUSHPOLL.CNF"), t / "gt/KORVALE/RUSHPOLL.CNF");
    EXPECT_EQ(dos_host_path(t.path + "/gt/\\GTNETDAY.LOG"), t / "gt/GTNETDAY.LOG");
}

TEST_F(DosPath, StartupDriveHoldsTheCurrentDirectory) {
    fs::create_directories(t / "bbs/gt/deep");
    fs::create_directories(t / "bbsother");
    setenv("RUSHPOLL_DRIVE_D", t.path.c_str(), 1);
    setenv("RUSHPOLL_DRIVE_E", (t / "bbs").c_str(), 1);
    setenv("RUSHPOLL_DRIVE_F", (t / "bbs/gt/").c_str(), 1);
    fs::current_path(t / "bbs/gt/deep");
    EXPECT_EQ(dos_startup_disk(), 5); // the longest mapping: F
    fs::current_path(t / "bbsother");
    EXPECT_EQ(dos_startup_disk(), 3); // "bbs" is no prefix of "bbsother"
    fs::current_path("/");
    EXPECT_EQ(dos_startup_disk(), 2); // none: C
}

TEST_F(DosPath, DeleteRenameExistsMkdir) {
    write_file(t / "gtnetday.log", "log");
    EXPECT_TRUE(dos_exists(t.path + "\\GTNETDAY.LOG"));
    EXPECT_FALSE(dos_exists(t.path + "\\$$GTND$$.$$$"));
    ASSERT_EQ(dos_rename(t.path + "\\GTNETDAY.LOG", t.path + "\\$$GTND$$.$$$"), 0);
    EXPECT_EQ(read_file(t / "$$GTND$$.$$$"), "log");
    // Nothing is overwritten by a rename.
    write_file(t / "other", "other");
    EXPECT_EQ(dos_rename(t.path + "\\OTHER", t.path + "\\$$gtnd$$.$$$"), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(read_file(t / "$$GTND$$.$$$"), "log");
    EXPECT_EQ(dos_remove(t.path + "\\$$gtnd$$.$$$"), 0);
    EXPECT_FALSE(dos_exists(t.path + "\\$$GTND$$.$$$"));
    EXPECT_EQ(dos_remove(t.path + "\\$$GTND$$.$$$"), -1);
    EXPECT_EQ(errno, ENOENT);
    ASSERT_EQ(dos_mkdir(t.path + "\\KORVALE"), 0);
    EXPECT_TRUE(dos_exists(t.path + "\\korvale"));
    EXPECT_EQ(dos_mkdir(t.path + "\\korvale"), -1);
    EXPECT_EQ(dos_remove(t.path + "\\KORVALE"), -1); // directories are not files
}

// A name that turns up between any look at it and the rename (strace
// makes every look say there is none) is still never replaced; where the
// file system refuses the kernel's no-replace rename (EINVAL), a look
// before the rename keeps the rule.
TEST_F(DosPath, RenameNeverReplacesANameThatTurnsUpMeanwhile) {
    if (run_shell("command -v strace >/dev/null 2>&1") != 0)
        SKIP_FOR_WANT_OF_TOOL() << "strace is not installed";
    if (run_shell("strace -o /dev/null true") != 0) GTEST_SKIP() << "strace cannot run here";
    const std::string look_misses =
        "-P " + t / "TO" + " -e trace=%%stat -e inject=%%stat:error=ENOENT";
    const std::string no_flag = "-e trace=renameat2 -e inject=renameat2:error=EINVAL";
    struct Case {
        std::string strace;
        bool to_there;
        int status;
    } cases[] = {
        {look_misses, true, EEXIST},
        {no_flag, true, EEXIST},
        {no_flag, false, 0},
    };
    for (const Case &c : cases) {
        write_file(t / "from", "new");
        fs::remove(t / "TO");
        if (c.to_there) write_file(t / "TO", "old");
        const int status = run_shell("ASAN_OPTIONS=detect_leaks=0 RP_RENAME_FROM=" + t / "from" +
                                     " RP_RENAME_TO=" + t / "TO strace -f -qq -o /dev/null " +
                                     c.strace + " /proc/" + std::to_string(getpid()) + "/exe");
        EXPECT_EQ(status, c.status) << c.strace;
        EXPECT_EQ(read_file(t / "TO"), c.to_there ? "old" : "new") << c.strace;
        EXPECT_EQ(fs::exists(t / "from"), c.to_there) << c.strace;
    }
}

TEST_F(DosPath, EnvironmentAssignments) {
    EXPECT_EQ(dos_putenv("RP_TEST_VAR=$p$g[RP] "), 0);
    ASSERT_NE(dos_getenv("RP_TEST_VAR"), nullptr);
    EXPECT_STREQ(dos_getenv("RP_TEST_VAR"), "$p$g[RP] ");
    EXPECT_EQ(dos_putenv("RP_TEST_VAR="), 0); // an empty value removes it
    EXPECT_EQ(dos_getenv("RP_TEST_VAR"), nullptr);
    EXPECT_EQ(dos_putenv("no assignment"), -1);
    EXPECT_EQ(dos_putenv("=x"), -1);
}
