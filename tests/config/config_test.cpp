/*
 * Checks how the configuration file is read into the global CONFIG and written back, using real
 * files in a temporary directory. The fixture points GTPATH at that directory; its tests prepare a
 * file, call readcfg() or writecfg() in the same process and compare bytes, with record n starting
 * at (n - 1) * 1004. Since readcfg() fills CONFIG and writecfg() saves it, what a test writes
 * depends on what it read or set before. Calls that end the program run as death tests in a child
 * process. GTPATH itself and the helpers for single fields are tested without the fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "config/config.h"
#include "pc/machine/clock.h"
#include "support/test_support.h"

namespace {

// The default record, spelled out byte by byte from the published layout.
std::string expected_default_record() {
    // Built from fixed offsets and not through CRASH_CFG, so a field that moves in the struct
    // makes the comparison fail. Bytes not set below stay NUL, among them the ones that end the
    // texts.
    std::string r(1004, '\0');
    r[0] = static_cast<char>(145);
    r[1] = 0;
    for (int k = 0; k < 40; ++k) {
        // Entries take 22 bytes each after the 2 of the version, so entry 40 starts at 2 + 22 * 39
        // = 860. The 19 blanks are followed by the priority and two NULs.
        size_t at = 2 + 22 * k;
        r.replace(at, 19, std::string(19, ' '));
        r[at + 19] = '1';
    }
    auto put = [&](size_t at, const char *text) { std::memcpy(&r[at], text, std::strlen(text)); };
    put(941, "ROUTING.BBS ");
    put(954, "C");
    put(956, "EXE");
    put(960, "N");
    put(962, "Y");
    put(964, " 20");
    put(968, "MDRIVER.COM ");
    put(981, "30 ");
    put(985, "N");
    put(987, "1");
    put(989, "Y");
    put(991, "MDIST.COM   ");
    return r;
}

class ConfigFile : public ::testing::Test {
  protected:
    TempDir dir;
    void SetUp() override {
        // Clock and globals belong to the process, so each test sets them afresh and TearDown
        // hands the real clock back.
        pc_clock_virtual({2026, 12, 20, 11, 0, 0, 0});
        reset_globals();
        // The closing slash matters: without one get_gtpath() would append a backslash, as
        // EndsInASeparator shows.
        setenv("GTPATH", (dir.path + "/").c_str(), 1);
        get_gtpath();
    }
    void TearDown() override { pc_clock_real(); }
    std::string cnf() const { return dir / "KORVALE/RUSHPOLL.CNF"; }
    std::string record_of(const CRASH_CFG &c) const {
        return std::string(reinterpret_cast<const char *>(&c), sizeof c);
    }
};

TEST_F(ConfigFile, FirstStartCreatesNineDefaultRecords) {
    // The result 1 says that the record could not be read whole. The nine copies come from the
    // call with 255, not from the read.
    EXPECT_EQ(readcfg(1), 1);
    ASSERT_TRUE(std::filesystem::is_directory(dir / "KORVALE"));
    writecfg(255);
    std::string file = read_file(cnf());
    ASSERT_EQ(file.size(), 9036u);
    const std::string rec = expected_default_record();
    for (int n = 0; n < 9; ++n)
        EXPECT_EQ(file.substr(n * 1004, 1004), rec) << "record " << n + 1;
}

TEST_F(ConfigFile, ShortFileReplacesOnlyTheBytesRead) {
    std::filesystem::create_directory(dir / "KORVALE");
    write_file(cnf(), std::string(500, 'x'));
    EXPECT_EQ(readcfg(1), 1);
    std::string mem = record_of(CONFIG);
    // The 500 bytes end inside an entry (500 = 2 + 22 * 22 + 14), so even a single entry is part
    // file and part default.
    EXPECT_EQ(mem.substr(0, 500), std::string(500, 'x'));
    EXPECT_EQ(mem.substr(500), expected_default_record().substr(500));
}

// Nine records that differ from each other, as a sysop's file does.
std::string nine_records(std::initializer_list<std::pair<int, int16_t>> versions = {}) {
    std::string file;
    for (int n = 0; n < 9; ++n) {
        CRASH_CFG c = default_config();
        // A different first digit marks each record, so one written to the wrong place is noticed.
        c.NODE[0].net[0] = static_cast<char>('1' + n);
        for (auto [at, v] : versions)
            if (at == n + 1) c.version = v;
        file += std::string(reinterpret_cast<const char *>(&c), sizeof c);
    }
    return file;
}

TEST_F(ConfigFile, OldRecordIsRaisedAloneAndTheFileKept) {
    std::filesystem::create_directory(dir / "KORVALE");
    const std::string old = nine_records({{3, 144}, {5, 100}});
    write_file(cnf(), old);
    EXPECT_EQ(readcfg(3), 0);
    EXPECT_EQ(CONFIG.version, 145);
    std::string file = read_file(cnf());
    ASSERT_EQ(file.size(), 9036u);
    for (int n = 0; n < 9; ++n)
        EXPECT_EQ(file.substr(n * 1004, 1004),
                  n == 2 ? record_of(CONFIG) : old.substr(n * 1004, 1004))
            << "record " << n + 1;
    EXPECT_EQ(read_file(dir / "KORVALE/RUSHPOLL.BAK"), old);

    // The other old one waits for its own read.
    const std::string second = file;
    // The backup now holds the file as it stood before this second raise, so the original bytes
    // are no longer in it.
    EXPECT_EQ(readcfg(5), 0);
    file = read_file(cnf());
    EXPECT_EQ(file.substr(4 * 1004, 1004), record_of(CONFIG));
    EXPECT_EQ(file.substr(0, 4 * 1004), second.substr(0, 4 * 1004));
    EXPECT_EQ(read_file(dir / "KORVALE/RUSHPOLL.BAK"), second);
}

TEST_F(ConfigFile, OldRecordInAShortFileFillsTheMissingPlaces) {
    std::filesystem::create_directory(dir / "KORVALE");
    // Two whole records and 300 bytes of the third, 2308 bytes in all. The second has to stay,
    // while the third counts as missing and gets a copy of record 1 like those after it.
    const std::string old = nine_records({{1, 7}}).substr(0, 2 * 1004 + 300);
    write_file(cnf(), old);
    EXPECT_EQ(readcfg(1), 0);
    const std::string file = read_file(cnf());
    ASSERT_EQ(file.size(), 9036u);
    EXPECT_EQ(file.substr(1004, 1004), old.substr(1004, 1004));
    for (int n : {0, 2, 3, 8})
        EXPECT_EQ(file.substr(n * 1004, 1004), record_of(CONFIG)) << "record " << n + 1;
    EXPECT_EQ(read_file(dir / "KORVALE/RUSHPOLL.BAK"), old);
}

TEST_F(ConfigFile, NineCopiesKeepTheFileAsItStood) {
    EXPECT_EQ(readcfg(1), 1); // a new, empty file: nothing worth keeping
    writecfg(255);
    EXPECT_FALSE(std::filesystem::exists(dir / "KORVALE/RUSHPOLL.BAK"));
    const std::string old = nine_records() + "tail";
    write_file(cnf(), old);
    writecfg(255);
    EXPECT_EQ(read_file(dir / "KORVALE/RUSHPOLL.BAK"), old);
    const std::string file = read_file(cnf());
    EXPECT_EQ(file.substr(9036), "tail");
    EXPECT_EQ(file.substr(8 * 1004, 1004), record_of(CONFIG));
}

// The new file takes the old one's place: no leftovers, the sysop's
// permission bits stay.
TEST_F(ConfigFile, RewriteLeavesOnlyTheFileWithItsPermissions) {
    std::filesystem::create_directory(dir / "KORVALE");
    write_file(cnf(), nine_records());
    namespace fs = std::filesystem;
    fs::permissions(cnf(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    writecfg(4);
    writecfg(255);
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir / "KORVALE"))
        names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"RUSHPOLL.BAK", "RUSHPOLL.CNF"}));
    EXPECT_EQ(fs::status(cnf()).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(ConfigFile, ALinkedFileStaysLinked) {
    std::filesystem::create_directory(dir / "KORVALE");
    write_file(dir / "board.cnf", nine_records());
    // The target is taken from the link's own directory, so it means board.cnf beside KORVALE. A
    // rename onto the link itself would replace it with a plain file.
    std::filesystem::create_symlink("../board.cnf", cnf());
    CONFIG = default_config();
    writecfg(2);
    EXPECT_TRUE(std::filesystem::is_symlink(cnf()));
    EXPECT_EQ(read_file(dir / "board.cnf").substr(1004, 1004), record_of(CONFIG));
}

TEST_F(ConfigFile, OneRecordPastTheEndOfAShortFile) {
    std::filesystem::create_directory(dir / "KORVALE");
    write_file(cnf(), std::string(500, 'x'));
    CONFIG = default_config();
    // Record 3 starts at 2 * 1004 = 2008, so the 1508 bytes between the old end and the record are
    // filled with NULs.
    writecfg(3);
    const std::string file = read_file(cnf());
    ASSERT_EQ(file.size(), 3012u);
    EXPECT_EQ(file.substr(0, 500), std::string(500, 'x'));
    EXPECT_EQ(file.substr(500, 1508), std::string(1508, '\0'));
    EXPECT_EQ(file.substr(2008), record_of(CONFIG));
    EXPECT_FALSE(std::filesystem::exists(dir / "KORVALE/RUSHPOLL.BAK"));
}

TEST_F(ConfigFile, FailedBackupEndsWithEightAndChangesNothing) {
    // A directory with something in it cannot be replaced by a rename, so the backup fails even
    // for root.
    std::filesystem::create_directories(dir / "KORVALE/RUSHPOLL.BAK/in the way");
    const std::string old = nine_records();
    write_file(cnf(), old);
    // The call exits in a child process, so the test goes on and sees its effect through the
    // files.
    EXPECT_EXIT(writecfg(255), ::testing::ExitedWithCode(8), "ERROR: ");
    EXPECT_EQ(read_file(cnf()), old);
    int entries = 0;
    for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator(dir / "KORVALE"))
        ++entries;
    EXPECT_EQ(entries, 2); // no new file left behind
}

TEST_F(ConfigFile, ResetPriorityAppliesOnEveryRead) {
    readcfg(1); // creates KORVALE
    CRASH_CFG c = default_config();
    c.RESET_PRI[0] = 'y';
    for (auto &e : c.NODE)
        e.priority = '7';
    CONFIG = c;
    writecfg(255);
    for (int n : {1, 5}) {
        CONFIG = default_config();
        ASSERT_EQ(readcfg(n), 0);
        for (auto &e : CONFIG.NODE)
            ASSERT_EQ(e.priority, '1');
    }
    // The file itself is untouched until the next write.
    EXPECT_EQ(read_file(cnf())[2 + 19], '7');
}

TEST_F(ConfigFile, WriteUpcasesOnlyTheNamedFields) {
    readcfg(1); // creates KORVALE
    std::memcpy(CONFIG.RTE_NAME, "routing.bbs ", 12);
    std::memcpy(CONFIG.MDIST, "mdist.com   ", 12);
    std::memcpy(CONFIG.USE_BIMD, "y", 1);
    writecfg(255);
    EXPECT_EQ(std::string(CONFIG.RTE_NAME), "ROUTING.BBS ");
    EXPECT_EQ(std::string(CONFIG.MDIST), "mdist.com   ");
    std::string file = read_file(cnf());
    EXPECT_EQ(file.substr(941, 12), "ROUTING.BBS ");
    EXPECT_EQ(file.substr(960, 1), "Y");
    EXPECT_EQ(file.substr(991, 12), "mdist.com   ");
}

TEST_F(ConfigFile, WriteOfOneRecordTouchesOnlyItsBytes) {
    readcfg(1); // creates KORVALE
    writecfg(255);
    std::string before = read_file(cnf());
    CONFIG.NODE[0].net[0] = '9';
    writecfg(3);
    std::string after = read_file(cnf());
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        // Record 3 covers bytes 2008 to 3011; the others have to match.
        if (i < 2008 || i > 3011) {
            ASSERT_EQ(after[i], before[i]) << "byte " << i;
        }
    }
    EXPECT_EQ(after[2008 + 2], '9');
}

TEST_F(ConfigFile, ReadPastTheNinthRecordReturnsOneAndKeepsConfig) {
    readcfg(1); // creates KORVALE
    writecfg(255);
    CONFIG.NODE[3].net[0] = '4';
    // Record 10 would start at 9 * 1004 = 9036, right at the end of the file, so no byte is read
    // and CONFIG keeps what it held.
    EXPECT_EQ(readcfg(10), 1);
    EXPECT_EQ(CONFIG.NODE[3].net[0], '4');
}

struct GtpathCase {
    const char *value;
    const char *expected;
};

TEST(GtPath, EndsInASeparator) {
    // A closing slash or backslash is kept; otherwise a backslash is added, even to a path written
    // with slashes.
    for (GtpathCase c :
         {GtpathCase{"C:\\GT", "C:\\GT\\"}, GtpathCase{"C:\\GT\\", "C:\\GT\\"},
          GtpathCase{"/srv/bbs/gt/", "/srv/bbs/gt/"}, GtpathCase{"/srv/bbs/gt", "/srv/bbs/gt\\"}}) {
        setenv("GTPATH", c.value, 1);
        get_gtpath();
        EXPECT_EQ(VARS.GTP, c.expected) << c.value;
    }
}

TEST(ConfigDeath, MissingOrEmptyGtpathEndsWithOne) {
    pc_clock_virtual({2026, 12, 20, 11, 0, 0, 0});
    unsetenv("GTPATH");
    EXPECT_EXIT(get_gtpath(), ::testing::ExitedWithCode(1), "");
    setenv("GTPATH", "", 1);
    // set_gtpath() reports the failure by returning 1, where get_gtpath() ends the program.
    EXPECT_EQ(set_gtpath(), 1);
    EXPECT_EXIT(get_gtpath(), ::testing::ExitedWithCode(1), "");
    pc_clock_real();
}

TEST_F(ConfigFile, UnopenableFileEndsReadWithFour) {
    write_file(dir / "KORVALE", "a file where the directory should be");
    EXPECT_EXIT(readcfg(1), ::testing::ExitedWithCode(4), "Perror: ");
}

TEST_F(ConfigFile, UnopenableFileEndsWriteWithFour) {
    std::filesystem::create_directories(dir / "KORVALE/RUSHPOLL.CNF");
    EXPECT_EXIT(writecfg(1), ::testing::ExitedWithCode(4), "ERROR: ");
}

TEST(ConfigFields, NumbersYesNoAndNames) {
    // Blanks before the digits are skipped and reading stops at the first other character, so
    // "1x5" gives 1 and a blank field 0.
    EXPECT_EQ(cfg_number(" 20", 4), 20);
    EXPECT_EQ(cfg_number("30 ", 4), 30);
    EXPECT_EQ(cfg_number("   ", 4), 0);
    EXPECT_EQ(cfg_number("1x5", 4), 1);
    EXPECT_TRUE(cfg_yes("y"));
    EXPECT_TRUE(cfg_yes("Y"));
    EXPECT_FALSE(cfg_yes("N"));
    EXPECT_FALSE(cfg_yes(" "));
    EXPECT_EQ(cfg_name("MDIST.COM   ", 13), "MDIST.COM");
}

} // namespace
