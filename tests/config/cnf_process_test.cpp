// RUSHPOLL.CNF at process level: what the built program says and leaves
// behind when the file cannot be opened, read or written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace {

struct RunResult {
    int status;
    std::string out; // standard output and error
};

RunResult run(const std::string &prefix, const std::string &env, const std::string &args = "") {
    RunResult r;
    r.status = run_shell("env -u GTPATH RUSHPOLL_NO_TERMINAL=1 " + env + " " + prefix + " " +
                             RP_BINARY + " " + args + " 2>&1 </dev/null",
                         &r.out);
    return r;
}

bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

int entries(const std::string &dir) {
    int n = 0;
    for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator(dir))
        ++n;
    return n;
}

TEST(ConfigProcess, UnopenableFileNamesThePathAndTheReason) {
    TempDir dir;
    write_file(dir / "KORVALE", "not a directory");
    RunResult r = run("", "GTPATH=" + dir.path + "/");
    EXPECT_EQ(r.status, 4);
    EXPECT_TRUE(has(r.out, "Perror: Not a directory")) << r.out;
    EXPECT_TRUE(has(r.out, "Fatal Error Reading Configuration\n" + dir.path +
                               "/KORVALE\\RUSHPOLL.CNF: Not a directory\n"))
        << r.out;
}

TEST(ConfigProcess, EmptyGtpathIsUnset) {
    TempDir dir;
    RunResult r = run("", "GTPATH= RUSHPOLL_DRIVE_C=" + dir.path, "/C2");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.out, "GTPATH Environment Variable Not Set")) << r.out;
    EXPECT_EQ(entries(dir.path), 0);
}

// Faults put in with strace: the file's reads fail, or the disk is full
// when the new file is committed.
TEST(ConfigProcess, FailedReadOrWriteEndsWithEightAndChangesNothing) {
    if (run_shell("strace -o /dev/null true") != 0) GTEST_SKIP() << "strace cannot run here";
    TempDir dir;
    std::filesystem::create_directory(dir / "KORVALE");
    const std::string cnf = dir / "KORVALE/RUSHPOLL.CNF";
    write_file(cnf, std::string(9036, ' '));
    RunResult r =
        run("strace -f -qq -o /dev/null -P " + cnf + " -e trace=read -e inject=read:error=EIO",
            "GTPATH=" + dir.path + "/");
    EXPECT_EQ(r.status, 8);
    EXPECT_TRUE(has(r.out, "Fatal Error Reading Configuration\n" + dir.path +
                               "/KORVALE\\RUSHPOLL.CNF: Input/output error"))
        << r.out;
    EXPECT_TRUE(read_file(cnf) == std::string(9036, ' '));

    // A short file is rewritten as nine copies: the backup's commit fails
    // (the first fsync), then the file's own (the third, after the
    // backup's directory).
    const std::string shrt(500, ' ');
    for (const char *when : {"1", "3"}) {
        write_file(cnf, shrt);
        std::filesystem::remove(dir / "KORVALE/RUSHPOLL.BAK");
        r = run(
            std::string(
                "strace -f -qq -o /dev/null -e trace=fsync -e inject=fsync:error=ENOSPC:when=") +
                when,
            "GTPATH=" + dir.path + "/");
        EXPECT_EQ(r.status, 8) << when;
        EXPECT_TRUE(has(r.out, "Fatal Error Writing Configuration")) << r.out;
        EXPECT_TRUE(has(r.out, "No space left on device")) << r.out;
        EXPECT_TRUE(read_file(cnf) == shrt) << when;
        EXPECT_EQ(entries(dir / "KORVALE"), when[0] == '1' ? 1 : 2) << when;
    }
}

} // namespace
