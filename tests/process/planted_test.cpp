// Symbolic links another user plants in the GT Power directory in the place
// of a file the program writes: a run (as root, too) writes no byte outside
// the board through them, and ends as its exit codes say.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "board.h"

namespace {

namespace fs = std::filesystem;

const std::string DAY_LOG = dos_text("12-20-26\n100/100 08:00-08:05 Mail exchanged\n");
const std::string VICTIM = "a file of someone else's\n";
constexpr uid_t OTHER_USER = 65534; // nobody

// Board::run without writing the configuration first (through the link).
Result run_as_is(const Board &b, const std::string &args) {
    Result r;
    r.status = run_shell(
        "cd " + b.dir.path + " && " + b.env() + RP_BINARY " " + args + " </dev/null 2>&1", &r.out);
    return r;
}

} // namespace

TEST(Planted, NoByteIsWrittenThroughALinkOfAnotherUser) {
    if (!Board::have_faketime()) SKIP_FOR_WANT_OF_TOOL() << "libfaketime is not installed";
    struct Case {
        const char *what, *name;
        int status;
        const char *says;
        bool old_config = false; // a record to raise: RUSHPOLL.BAK is written
        bool dangling = false;   // the link leads to a file not there yet
        bool stays = true;       // the link is still there after the run
    } cases[] = {
        {"rushpoll.dat", "rushpoll.dat", 12, "is a symbolic link"},
        {"rushpoll.dat to no file yet", "rushpoll.dat", 12, "is a symbolic link", false, true},
        {"the finished log of a recombination", "$$COMB$$.$$$", 8, "symbolic link"},
        {"the old fixed temporary name", "$$TEMP$$.$$$", 0, ""},
        {"the configuration's copy", "KORVALE/RUSHPOLL.BAK", 12, "RUSHPOLL.BAK", true},
        {"the configuration itself", "KORVALE/RUSHPOLL.CNF", 12, "another user's link"},
        {"the configuration, to no file yet", "KORVALE/RUSHPOLL.CNF", 12, "another user's link",
         false, true},
    };
    for (const Case &c : cases) {
        Board b;
        TempDir outside;
        set_node(b.cfg[0], 0, "123456", '1');
        if (c.old_config) b.cfg[0].version = 140;
        b.put("GTNETDAY.LOG", DAY_LOG);
        b.scenario("123/456 answer 1\n");
        b.write_config();
        const std::string victim = outside / "VICTIM";
        if (!c.dangling) write_file(victim, VICTIM);
        fs::remove(b.gt(c.name));
        fs::create_symlink(victim, b.gt(c.name));
        ASSERT_EQ(lchown(b.gt(c.name).c_str(), OTHER_USER, OTHER_USER), 0) << c.what;

        const Result r = run_as_is(b, "123/456");
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.what << "\n" << r.out;
        if (c.dangling)
            EXPECT_FALSE(fs::exists(victim)) << c.what;
        else
            EXPECT_EQ(read_file(victim), VICTIM) << c.what;
        EXPECT_EQ(fs::is_symlink(b.gt(c.name)), c.stays) << c.what;
        EXPECT_EQ(b.file("GTNETDAY.LOG").compare(0, DAY_LOG.size(), DAY_LOG), 0) << c.what;
        EXPECT_FALSE(b.exists("$$GTND$$.$$$")) << c.what;
    }
}

// An import writes the old file's copy anew and the configuration as a run
// does: another user's link in either place ends it with 12, nothing
// written through it and nothing imported.
TEST(Planted, AnImportWritesNothingThroughALinkOfAnotherUser) {
    if (!Board::have_faketime()) SKIP_FOR_WANT_OF_TOOL() << "libfaketime is not installed";
    struct Case {
        const char *what, *name, *says;
        bool dangling = false;
    } cases[] = {
        {"the configuration's copy", "KORVALE/RUSHPOLL.BAK", "RUSHPOLL.BAK: a symbolic link"},
        {"the configuration's copy, to no file yet", "KORVALE/RUSHPOLL.BAK",
         "RUSHPOLL.BAK: a symbolic link", true},
        {"the configuration itself", "KORVALE/RUSHPOLL.CNF", "another user's link"},
    };
    for (const Case &c : cases) {
        Board b;
        TempDir outside;
        set_node(b.cfg[0], 0, "123456", '1');
        b.write_config();
        ASSERT_EQ(run_as_is(b, "--export >board.txt").status, 0) << c.what;
        const std::string config = b.file("KORVALE/RUSHPOLL.CNF");
        const std::string victim = outside / "VICTIM";
        if (!c.dangling) write_file(victim, VICTIM);
        if (std::string(c.name).ends_with(".CNF"))
            fs::copy_file(b.gt(c.name), victim, fs::copy_options::overwrite_existing);
        fs::remove(b.gt(c.name));
        fs::create_symlink(victim, b.gt(c.name));
        ASSERT_EQ(lchown(b.gt(c.name).c_str(), OTHER_USER, OTHER_USER), 0) << c.what;
        const std::string before = fs::exists(victim) ? read_file(victim) : "";

        const Result r = run_as_is(b, "--import board.txt");
        EXPECT_EQ(r.status, 12) << c.what << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.what << "\n" << r.out;
        EXPECT_NE(r.out.find("nothing imported"), std::string::npos) << c.what << "\n" << r.out;
        EXPECT_EQ(fs::exists(victim), !c.dangling) << c.what;
        if (!c.dangling) {
            EXPECT_EQ(read_file(victim), before) << c.what;
        }
        EXPECT_TRUE(fs::is_symlink(b.gt(c.name))) << c.what;
        if (std::string(c.name).ends_with(".BAK")) {
            EXPECT_EQ(b.file("KORVALE/RUSHPOLL.CNF"), config) << c.what;
        }
    }
}

// A link the sysop made (its owner owns the file) is the sysop's choice:
// the configuration is read and rewritten through it, and it stays a link.
TEST(Planted, TheSysopsOwnLinkToTheConfigurationIsKept) {
    if (!Board::have_faketime()) SKIP_FOR_WANT_OF_TOOL() << "libfaketime is not installed";
    Board b;
    TempDir elsewhere;
    set_node(b.cfg[0], 0, "123456", '1');
    b.cfg[0].version = 140; // raised and written back
    b.put("GTNETDAY.LOG", DAY_LOG);
    b.scenario("123/456 answer 1\n");
    b.write_config();
    const std::string real = elsewhere / "RUSHPOLL.CNF";
    fs::copy_file(b.gt("KORVALE/RUSHPOLL.CNF"), real);
    fs::remove(b.gt("KORVALE/RUSHPOLL.CNF"));
    fs::create_symlink(real, b.gt("KORVALE/RUSHPOLL.CNF"));
    const Result r = run_as_is(b, "123/456");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(fs::is_symlink(b.gt("KORVALE/RUSHPOLL.CNF")));
    // The record was raised in the file the link leads to.
    const std::string now = read_file(real);
    ASSERT_GE(now.size(), sizeof(int16_t));
    int16_t version = 0;
    std::memcpy(&version, now.data() + offsetof(CRASH_CFG, version), sizeof version);
    EXPECT_EQ(version, 145);
}
