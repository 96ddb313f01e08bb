// RUSHPOLL.CNF at process level: what the built program says and leaves
// behind when the file cannot be opened, read or written.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "config/config.h"
#include "support/test_support.h"

namespace {

struct RunResult {
    int status;
    std::string out; // standard output and error
};

// `env -u` drops a GTPATH inherited from the shell that started the tests, so the program sees one
// only when `env` sets it. `prefix` stands right before the binary, which lets a caller put strace
// there under the same environment. The strings go to the shell unquoted, so a path in them must
// hold no blank.
RunResult run(const std::string &prefix, const std::string &env, const std::string &args = "") {
    RunResult r;
    r.status = run_shell("env -u GTPATH RUSHPOLL_NO_TERMINAL=1 " + env + " " + prefix + " " +
                             RP_BINARY + " " + args + " 2>&1 </dev/null",
                         &r.out);
    return r;
}

// The files a start left in `dir`, the lock file that holds off a second
// start left out.
// A file of any bytes with the priorities the editor lets in (1 to 9 or
// blank), the only ones an import takes.
std::string editor_priorities(std::string file) {
    // The priority byte of the first entry, counted from the start of a record: 2 bytes of version
    // and 19 bytes into the entry make 21.
    const size_t at = offsetof(CRASH_CFG, NODE) + offsetof(NODE_ENTRY, priority);
    // Runs over whole records; bytes after the last whole one stay as they are. The index adds the
    // record number to the entry number, so entry 1 of record 1 gets "1", entry 10 a blank, and
    // entry 1 of record 2 gets "2".
    for (size_t rec = 0; rec + sizeof(CRASH_CFG) <= file.size(); rec += sizeof(CRASH_CFG))
        for (size_t k = 0; k < 40; ++k)
            file[rec + at + k * sizeof(NODE_ENTRY)] =
                "123456789 "[(rec / sizeof(CRASH_CFG) + k) % 10];
    return file;
}

// Counts one level deep, subdirectories included, so a stray temporary file or backup shows up as
// a higher number. The directory must exist, because directory_iterator throws otherwise.
int entries(const std::string &dir) {
    int n = 0;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        n += e.path().filename() != "RUSHPOLL.LCK";
    return n;
}

TEST(ConfigProcess, UnopenableFileNamesThePathAndTheReason) {
    TempDir dir;
    // A directory in the place of the file fails for root too, where taking away permission bits
    // would not stop the access.
    std::filesystem::create_directories(dir / "KORVALE/RUSHPOLL.CNF");
    RunResult r = run("", "GTPATH=" + dir.path + "/");
    EXPECT_EQ(r.status, 4);
    EXPECT_TRUE(has(r.out, "Perror: Is a directory")) << r.out;
    EXPECT_TRUE(has(r.out, "Fatal Error Reading Configuration\n" + dir.path +
                               "/KORVALE/RUSHPOLL.CNF: Is a directory\n"))
        << r.out;
}

TEST(ConfigProcess, EmptyGtpathIsUnset) {
    TempDir dir;
    RunResult r = run("", "GTPATH= RUSHPOLL_DRIVE_C=" + dir.path, "/C2");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.out, "GTPATH Environment Variable Not Set")) << r.out;
    EXPECT_EQ(entries(dir.path), 0);
}

// A GTPATH that is missing or names no directory: the system's text, then
// what to do about it in words, on standard error too; nothing is created.
TEST(ConfigProcess, GtpathThatCannotServeSaysWhy) {
    TempDir dir;
    write_file(dir / "FILE", "x");
    const std::string hint = "Set GTPATH to the GT Power directory, for example GTPATH=C:\\GT\\ "
                             "or GTPATH=/srv/bbs/gt/\n";
    // Both texts are compared whole, not searched. The third GTPATH has no closing slash, yet the
    // message is expected to name it with one.
    struct Case {
        std::string env, args;
        int status;
        std::string out, err; // on standard output (the console), standard error
    } cases[] = {
        {"", "104/4", 1, "GTPATH Environment Variable Not Set\n" + hint,
         "GTPATH Environment Variable Not Set\n" + hint},
        {"GTPATH=" + dir.path + "/FILE/", "--plan 104/4", 4,
         "Fatal Error Reading Configuration\nGTPATH names " + dir.path +
             "/FILE/, which is not a directory\n",
         "GTPATH names " + dir.path + "/FILE/, which is not a directory\n"},
        {"GTPATH=" + dir.path + "/gone", "104/4", 4,
         "Fatal Error Reading Configuration\nGTPATH names " + dir.path +
             "/gone/, which does not exist\n",
         "GTPATH names " + dir.path + "/gone/, which does not exist\n"},
    };
    for (const Case &c : cases) {
        std::string out;
        const std::string err = dir / "stderr";
        // Standard error goes to a file of its own while run_shell collects standard output, so a
        // text sent to the wrong stream is noticed; run() would merge the two.
        const int status = run_shell("env -u GTPATH RUSHPOLL_NO_TERMINAL=1 " + c.env + " " +
                                         RP_BINARY + " " + c.args + " </dev/null 2>" + err,
                                     &out);
        EXPECT_EQ(status, c.status) << c.env;
        EXPECT_EQ(out, c.out) << c.env;
        EXPECT_EQ(read_file(err), c.err) << c.env;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "gone"));
    EXPECT_EQ(read_file(dir / "FILE"), "x");
}

// Faults put in with strace: the file's reads fail, or the disk is full
// when the new file is committed.
TEST(ConfigProcess, FailedReadOrWriteEndsWithEightAndChangesNothing) {
    if (run_shell("command -v strace >/dev/null 2>&1") != 0)
        SKIP_FOR_WANT_OF_TOOL() << "strace is not installed";
    // An installed strace may still be refused ptrace, as in some containers; tracing `true` first
    // turns that into a skip instead of a failure.
    if (run_shell("strace -o /dev/null true") != 0) GTEST_SKIP() << "strace cannot run here";
    TempDir dir;
    std::filesystem::create_directory(dir / "KORVALE");
    const std::string cnf = dir / "KORVALE/RUSHPOLL.CNF";
    write_file(cnf, std::string(9036, ' '));
    // LeakSanitizer cannot work under ptrace.
    const std::string env = "ASAN_OPTIONS=detect_leaks=0 GTPATH=" + dir.path + "/";
    // -P confines the injected EIO to reads of this one file; without it the loader's reads of
    // shared libraries would fail too and the program would not start.
    RunResult r = run(
        "strace -f -qq -o /dev/null -P " + cnf + " -e trace=read -e inject=read:error=EIO", env);
    EXPECT_EQ(r.status, 8) << r.out;
    EXPECT_TRUE(has(r.out, "Fatal Error Reading Configuration\n" + dir.path +
                               "/KORVALE/RUSHPOLL.CNF: Input/output error"))
        << r.out;
    EXPECT_TRUE(read_file(cnf) == std::string(9036, ' '));

    // A short file is rewritten as nine copies: the backup's commit fails
    // (the first fsync), then the file's own (the third, after the
    // backup's directory).
    const std::string shrt(500, ' ');
    for (const char *when : {"1", "3"}) {
        // Each round starts from the short file without a backup, or the backup of one round would
        // count in the next.
        write_file(cnf, shrt);
        std::filesystem::remove(dir / "KORVALE/RUSHPOLL.BAK");
        r = run(
            std::string(
                "strace -f -qq -o /dev/null -e trace=fsync -e inject=fsync:error=ENOSPC:when=") +
                when,
            env);
        EXPECT_EQ(r.status, 8) << when;
        EXPECT_TRUE(has(r.out, "Fatal Error Writing Configuration")) << r.out;
        EXPECT_TRUE(has(r.out, "No space left on device")) << r.out;
        EXPECT_TRUE(read_file(cnf) == shrt) << when;
        // With the first fsync failing, the backup never came into being and the configuration
        // file stands alone; with the third, the backup is already in place, which makes two. A
        // temporary file left behind would raise either number.
        EXPECT_EQ(entries(dir / "KORVALE"), when[0] == '1' ? 1 : 2) << when;
    }
}

// A kill at every open, write, commit, rename and unlink of a save: the file
// is always the old or the new bytes, the backup nothing or the old file,
// and a rerun then finishes the job.
TEST(ConfigProcess, KillAtAnyMomentLeavesTheOldOrTheNewFile) {
    if (run_shell("command -v strace >/dev/null 2>&1") != 0)
        SKIP_FOR_WANT_OF_TOOL() << "strace is not installed";
    if (run_shell("strace -o /dev/null true") != 0) GTEST_SKIP() << "strace cannot run here";
    TempDir dir;
    std::filesystem::create_directory(dir / "KORVALE");
    const std::string cnf = dir / "KORVALE/RUSHPOLL.CNF", bak = dir / "KORVALE/RUSHPOLL.BAK";
    std::string image;
    // 1004 is 3 * 253 + 245, so the second record begins with byte 245 and no two records begin
    // alike; records put in the wrong order would show.
    for (int i = 0; i < 9036; ++i)
        image += static_cast<char>(i % 253);
    image = editor_priorities(image);
    write_file(cnf, image);
    // The program makes the import text itself. It lies beside KORVALE, not in it, because reset()
    // below deletes that directory.
    run_shell("env GTPATH=" + dir.path + " " + RP_BINARY + " --export >" + (dir / "board.txt"));

    struct Save {
        const char *what;
        std::string args; // of the run that saves
        // What the configuration file holds before each run. It must differ from what the save
        // writes, or old and new could not be told apart.
        std::string old_file;
    };
    const Save saves[] = {
        {"import", "--import " + (dir / "board.txt"), std::string(9036, 'o')},
        {"nine copies", "", std::string(700, ' ')}, // a short file, then no terminal: exit 6
    };
    for (const Save &save : saves) {
        const std::string env =
            "ASAN_OPTIONS=detect_leaks=0 RUSHPOLL_NO_TERMINAL=1 GTPATH=" + dir.path;
        // Removing the whole directory also clears a backup, lock or temporary file left by the
        // previous kill, so each kill starts from the same state.
        auto reset = [&] {
            std::filesystem::remove_all(dir / "KORVALE");
            std::filesystem::create_directory(dir / "KORVALE");
            write_file(cnf, save.old_file);
        };
        reset();
        // An undisturbed run supplies the reference: the bytes a save leaves and the exit status
        // that means it ran to its end. That status cannot simply be 0, since the second save ends
        // with 6.
        const int clean = run_shell("env " + env + " " + RP_BINARY + " " + save.args +
                                    " >/dev/null 2>&1 </dev/null");
        const std::string new_file = read_file(cnf);
        ASSERT_EQ(new_file.size(), 9036u) << save.what;
        ASSERT_NE(new_file, save.old_file);

        int kills = 0;
        for (const char *call : {"openat", "write", "fsync", "rename", "unlink"}) {
            // The n-th call of this kind is the one killed: n = 1 hits the first openat, n = 2 the
            // second. Once n exceeds the number of calls made, nothing is injected and the run
            // ends normally; 200 just stops a loop that never gets there.
            for (int n = 1; n < 200; ++n) {
                reset();
                // strace ends by the signal that killed its child, so a killed run gives a status
                // other than `clean`.
                const int status =
                    run_shell("env " + env + " strace -qq -o /dev/null -e trace=" + call +
                              " -e inject=" + call + ":signal=KILL:when=" + std::to_string(n) +
                              " " + RP_BINARY + " " + save.args + " >/dev/null 2>&1 </dev/null");
                const std::string at =
                    std::string(save.what) + ", " + call + " " + std::to_string(n);
                const std::string now = read_file(cnf);
                EXPECT_TRUE(now == save.old_file || now == new_file) << at;
                if (std::filesystem::exists(bak)) {
                    EXPECT_TRUE(read_file(bak) == save.old_file) << at;
                }
                // No reset() here: the rerun has to start from whatever the kill left behind.
                const int rerun = run_shell("env " + env + " " + RP_BINARY + " " + save.args +
                                            " >/dev/null 2>&1 </dev/null");
                EXPECT_EQ(rerun, clean) << at;
                EXPECT_TRUE(read_file(cnf) == new_file) << at;
                // Temporary files carry ".$$" in their names; those of the killed run have to be
                // gone after the rerun.
                for (const auto &e : std::filesystem::directory_iterator(dir / "KORVALE"))
                    EXPECT_EQ(e.path().filename().string().find(".$$"), std::string::npos)
                        << at << ": " << e.path() << " was left";
                // Comes after the checks, so the first run that is not killed is checked as well.
                if (status == clean) break; // the save ran to its end
                ++kills;
            }
        }
        // Guards against an empty test: if the injection never took effect, the first run for each
        // call would end normally and the checks above would pass without a kill.
        EXPECT_GT(kills, 10) << save.what;
    }
}

// Standard output alone, standard error alone.
struct Split {
    int status;
    std::string out, err;
};

// The error file lies in a temporary directory of its own, so it does not count among the entries
// of the directory under test. It has to be read before `t` goes out of scope.
Split run_split(const std::string &env, const std::string &args) {
    TempDir t;
    Split r;
    r.status = run_shell("env -u GTPATH " + env + " " + RP_BINARY + " " + args + " 2>" +
                             (t / "err") + " </dev/null",
                         &r.out);
    r.err = read_file(t / "err");
    return r;
}

TEST(ConfigProcess, ExportThenImportGivesBackTheSameBytes) {
    TempDir dir;
    std::filesystem::create_directory(dir / "KORVALE");
    std::string file;
    // 7919 and 251 share no factor, so each stretch of 251 bytes runs through all values from 0 to
    // 250, in the order 0, 138, 25 and so on.
    for (int i = 0; i < 9036; ++i)
        file += static_cast<char>((i * 7919) % 251); // every kind of byte
    file = editor_priorities(file);
    const std::string cnf = dir / "KORVALE/RUSHPOLL.CNF";
    write_file(cnf, file);
    const std::string gt = "GTPATH=" + dir.path;

    Split ex = run_split(gt, "--export");
    ASSERT_EQ(ex.status, 0) << ex.err;
    EXPECT_EQ(ex.err, "");
    EXPECT_TRUE(read_file(cnf) == file); // export writes nothing
    EXPECT_FALSE(std::filesystem::exists(dir / "KORVALE/RUSHPOLL.BAK"));
    write_file(dir / "board.txt", ex.out);

    write_file(cnf, std::string(9036, 'o')); // the file as it stands before the import
    Split im = run_split(gt, "--import " + (dir / "board.txt"));
    EXPECT_EQ(im.status, 0) << im.err;
    EXPECT_EQ(im.out, "Nine configurations imported into " + dir.path +
                          "/KORVALE/RUSHPOLL.CNF; the old file is kept as " + dir.path +
                          "/KORVALE/RUSHPOLL.BAK\n");
    EXPECT_TRUE(read_file(cnf) == file);
    EXPECT_TRUE(read_file(dir / "KORVALE/RUSHPOLL.BAK") == std::string(9036, 'o'));
    EXPECT_EQ(entries(dir / "KORVALE"), 2);

    // From standard input, onto a board without KORVALE yet: no backup.
    TempDir fresh;
    // run_split() ties standard input to /dev/null, so this run needs a command of its own to feed
    // the text in.
    int status = run_shell("env GTPATH=" + fresh.path + " " + RP_BINARY + " --import - <" +
                           (dir / "board.txt") + " >/dev/null 2>&1");
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(read_file(fresh / "KORVALE/RUSHPOLL.CNF") == file);
    EXPECT_EQ(entries(fresh / "KORVALE"), 1);
}

TEST(ConfigProcess, ImportAndExportFailures) {
    TempDir dir;
    std::filesystem::create_directory(dir / "KORVALE");
    const std::string cnf = dir / "KORVALE/RUSHPOLL.CNF";
    const std::string gt = "GTPATH=" + dir.path;
    const std::string UNSET = "GTPATH Environment Variable Not Set\nSet GTPATH to the GT Power "
                              "directory, for example GTPATH=C:\\GT\\ or GTPATH=/srv/bbs/gt/\n";
    write_file(dir / "bad.txt", "configuration 1\nnode 1 104/4 \"\" 1\n");
    // Priorities the editor's field does not let in.
    write_file(dir / "zero.txt", "configuration 1\nnode 1 123/456 \"\" 0\n");
    write_file(dir / "letter.txt", "configuration 1\n# a\nnode 3 123/456 \"/B\" a\n");
    const std::string PRIORITY = ": a priority is 1 to 9, or \" \" for none; nothing imported\n";

    struct Case {
        std::string env, args;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {gt, "--import " + (dir / "bad.txt"), 9,
         "rushpoll: " + (dir / "bad.txt") +
             ":2: net/node must be three characters, \"/\" and three characters, as in "
             "123/045; nothing imported\n"},
        {gt, "--import " + (dir / "zero.txt"), 9,
         "rushpoll: " + (dir / "zero.txt") + ":2" + PRIORITY},
        {gt, "--import " + (dir / "letter.txt"), 9,
         "rushpoll: " + (dir / "letter.txt") + ":3" + PRIORITY},
        {gt, "--import " + (dir / "none.txt"), 2,
         "rushpoll: cannot open " + (dir / "none.txt") + ": No such file or directory\n"},
        {gt, "--import " + dir.path, 2, "rushpoll: cannot open " + dir.path + ": Is a directory\n"},
        {gt, "--import", 9, "rushpoll: --import needs the name of a file (- for standard input)\n"},
        {"", "--import " + (dir / "bad.txt"), 1, "rushpoll: " + UNSET},
        {"GTPATH=", "--export", 1, "rushpoll: " + UNSET},
        // The words a start and --plan use for the same file.
        {gt, "--export", 4,
         "rushpoll: " + cnf +
             " is cut short: 500 bytes, not the 9036 of nine configurations; configuration 1 is "
             "not whole. A start keeps the file as " +
             (dir / "KORVALE/RUSHPOLL.BAK") +
             " and writes configuration 1, as far as it could be read, to all nine places\n"},
        {"GTPATH=" + dir.path + "/none/", "--export", 4,
         "rushpoll: GTPATH names " + dir.path + "/none/, which does not exist\n"},
        {"GTPATH=" + dir.path + "/none/", "--import " + (dir / "bad.txt"), 4,
         "rushpoll: GTPATH names " + dir.path + "/none/, which does not exist\n"},
    };
    for (const Case &c : cases) {
        // Written anew for each case. Its 500 bytes are also what makes the --export case report a
        // file cut short, so another size here changes that expected text.
        write_file(cnf, std::string(500, 'k'));
        Split r = run_split(c.env, c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(r.err, c.err) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_TRUE(read_file(cnf) == std::string(500, 'k')) << c.args;
        EXPECT_EQ(entries(dir / "KORVALE"), 1) << c.args;
    }
    // With the file gone, export has to report that and must not create one, as a first start
    // would.
    std::filesystem::remove(cnf);
    Split r = run_split(gt, "--export");
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.err, "rushpoll: cannot open " + cnf + ": No such file or directory\n");
    EXPECT_FALSE(std::filesystem::exists(cnf));
}

} // namespace
