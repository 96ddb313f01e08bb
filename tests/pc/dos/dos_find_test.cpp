// Find-first over DOS wildcards on 8.3 names, ordinary files only.
#include "dos_fixture.h"
#include "pc/dos/dos.h"

#include <filesystem>

namespace fs = std::filesystem;

using DosFind = DosTest;

namespace {

// Returns the matches in the order the search yields them. A failing first call leaves the vector
// empty, so no match and no such directory look the same to the caller.
std::vector<std::string> find_all(const std::string &pattern) {
    std::vector<std::string> out;
    ffblk blk;
    // A result of 0 means the block holds a match, so the name is taken before the next call
    // refills the same block.
    for (int r = dos_findfirst(pattern, &blk); r == 0; r = dos_findnext(&blk))
        out.push_back(blk.ff_name);
    dos_findclose(&blk);
    return out;
}

} // namespace

TEST(DosWildcard, EightDotThreeRule) {
    struct Case {
        const char *pattern, *name;
        bool match;
    } cases[] = {
        {"G0???456.123", "g0abc456.123", true},
        {"G0???456.123", "G0ABC123.456", false},
        {"G0???456.123", "G0AB456.123", false}, // "?" keeps its place
        {"B0???456.123", "G0ABC456.123", false},
        {"G0*.*", "G0000001.001", true},
        {"G0*.*", "g0", true}, // "?" matches the blank padding
        {"G0*.*", "G", false},
        {"*.*", "a", true},
        {"*", "abc", true},
        {"*", "abc.txt", false}, // "*" alone: no extension
        {"A?.TXT", "A.TXT", true},
        {"A*B.TXT", "AXYZ.TXT", true}, // the rest of a "*" part is ignored
        {"GTNET.LOG", "gtnet.log", true},
        {"G0ABC456.12?", "G0ABC456.12", true},
        {"G0ABC456.12?", "G0ABC456.1", false},
        // Host names that DOS could not hold never match.
        {"*.*", "rushpoll_longname.dat", false},
        {"*.*", "abc.text", false},
        {"*.*", ".hidden", false},
        {"*.*", "a.b.c", false},
        {"*.*", "ab cd.txt", false},
        {"*.*", "", false},
        {"*.*", "..", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dos_wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(DosFind, BagPatternsOnTheMailDrive) {
    fs::create_directories(t / "mailout");
    write_file(t / "mailout/g0abc456.123", "bag");
    write_file(t / "mailout/G0ABC123.456", "other");
    write_file(t / "mailout/b0xyz456.123", "b");
    // The mapping has to be in place before drive 2 (C, as A is 0) is selected; patterns with a
    // leading backslash then search below the temporary directory.
    setenv("RUSHPOLL_DRIVE_C", t.path.c_str(), 1);
    dos_setdisk(2);

    ffblk blk;
    ASSERT_EQ(dos_findfirst("\\MAILOUT\\G0???456.123", &blk), 0);
    // The search ignores case, but the name comes back as the host spells it.
    EXPECT_EQ(blk.ff_name, "g0abc456.123");
    EXPECT_EQ(blk.ff_fsize, 3);
    EXPECT_EQ(dos_findnext(&blk), -1);
    dos_findclose(&blk);

    EXPECT_EQ(find_all("C:\\MAILOUT\\B0???456.123"), std::vector<std::string>{"b0xyz456.123"});
    EXPECT_EQ(find_all("c:/mailout/G0???789.123"), std::vector<std::string>{});
    EXPECT_EQ(find_all("\\MAILIN\\G0*.*"), std::vector<std::string>{}); // no directory
}

// The directory, the FIFO, the overlong name and the link to a directory all fit the pattern or
// its prefix, yet none is reported. A link to an ordinary file is.
TEST_F(DosFind, OrdinaryFilesOnlyInNameOrder) {
    fs::create_directories(t / "MAILIN/G0DIR.000");
    write_file(t / "MAILIN/G0000002.001", "");
    write_file(t / "MAILIN/g0000001.001", "");
    write_file(t / "MAILIN/G0", "");
    write_file(t / "MAILIN/B0000001.001", "");
    write_file(t / "MAILIN/G0_too_long_for_dos.001", "");
    ASSERT_EQ(run_shell("mkfifo '" + (t / "MAILIN/G0FIFO.001") + "'"), 0);
    fs::create_symlink(t / "MAILIN/G0DIR.000", t / "MAILIN/G0LINK.000");
    fs::create_symlink(t / "MAILIN/G0", t / "MAILIN/G0FILE.LNK");
    // The order is by byte value, so upper case sorts before lower case and "g0000001.001" comes
    // last.
    EXPECT_EQ(find_all(t.path + "\\mailin\\G0*.*"),
              (std::vector<std::string>{"G0", "G0000002.001", "G0FILE.LNK", "g0000001.001"}));
    // Relative to the current directory.
    fs::current_path(t.path);
    EXPECT_EQ(find_all("MAILIN\\B0*.*"), std::vector<std::string>{"B0000001.001"});
    // The fixture's destructor leaves this directory again.
    fs::current_path(t / "MAILIN");
    EXPECT_EQ(find_all("B0*.*"), std::vector<std::string>{"B0000001.001"});
}

TEST_F(DosFind, AnFfblkHoldsNothingToFree) {
    for (int i = 0; i < 5; ++i)
        write_file(t / ("G000000" + std::to_string(i) + ".001"), "");
    // Abandoned after the first match, without dos_findclose: the sanitizer
    // build shows that nothing leaks.
    ffblk blk;
    EXPECT_EQ(dos_findfirst(t / "G0*.*", &blk), 0);
    EXPECT_EQ(blk.ff_name, "G0000000.001");
    // A new search on the same block starts afresh.
    EXPECT_EQ(dos_findfirst(t / "G0000003.*", &blk), 0);
    EXPECT_EQ(blk.ff_name, "G0000003.001");
    // Only one name fits the second pattern; a leftover of the first search would show up here as
    // another match.
    EXPECT_EQ(dos_findnext(&blk), -1);
}
