/*
 * Checks the rushpoll.dat that build_rte writes: a call block for the lowest tagged priority, then
 * the sections copied from ROUTING.BBS. `copied` compares the block for one fixed node and returns
 * what follows it, so the section tests look at the copied text alone. The death tests make either
 * the input or the output impossible to open and expect exit code 2. kill_rte, which deletes the
 * file, is tested last.
 */
#include <gtest/gtest.h>

#include <string>

#include "run/callblock.h"
#include "run/files.h"
#include "run/route.h"
#include "run/times.h"
#include "run_board.h"

namespace {

// END is padded to 39 characters, one more than the node lines and the spare lines.
const std::string END39 = "END" + std::string(36, ' ') + "\n";
const std::string SPARE = std::string(38, ' ') + "\n";

std::string spares(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += SPARE;
    return s;
}

// The sections copied from `routing` into rushpoll.dat, for one tagged node.
std::string copied(const std::string &routing) {
    RunBoard b;
    b.node(0, "123456", '1');
    // END_TIME is indexed by the priority's digit, and six bytes hold "11:20" with its terminator.
    // The 10:50 in the block is the board's clock.
    std::snprintf(END_TIME[1], 6, "11:20");
    b.put("ROUTING.BBS", routing);
    build_rte();
    std::string dat = b.file("rushpoll.dat");
    const std::string head =
        dos_text("CALL WINDOWS\n  123/456, 10:50-11:20 /M             \n" + END39 + spares(1));
    EXPECT_EQ(dat.substr(0, head.size()), head);
    // `substr` throws when it starts past the end; the smaller size turns a file that is too short
    // into an empty rest, after the check above has reported it.
    return dat.substr(std::min(head.size(), dat.size()));
}

// Priority 3 is the lowest with a tagged node, so the block lists entries 0 and 4. Entry 2 is
// untagged and entry 1 has priority 5, yet entry 1 still counts in TOT_TAG: 3 entries times 3
// scans make 9, and 9 spare lines follow END.
TEST(BuildRte, BlockOfTheLowestTaggedPriority) {
    RunBoard b;
    b.node(0, "123456", '3', true, "/X  12345678A");
    b.node(1, "200010", '5');
    b.node(2, "300030", '3', false);
    b.node(3, "   444", '7'); // tagged but empty: counts for the depth only
    b.node(4, "400040", '3');
    std::snprintf(END_TIME[3], 6, "11:05");
    b.put("routing.bbs", "");
    build_rte();
    EXPECT_EQ(VARS.PRIORITY, '3');
    EXPECT_EQ(VARS.PRIORITY_DEPTH, '7');
    EXPECT_EQ(TOT_TAG, 9); // three tagged non-empty entries, three scans
    EXPECT_EQ(b.file("rushpoll.dat"), dos_text("CALL WINDOWS\n"
                                               "  123/456, 10:50-11:05 /X  12345678A  \n"
                                               "  400/040, 10:50-11:05 /M             \n" +
                                               END39 + spares(9)));
}

TEST(BuildRte, SectionsCopied) {
    struct Case {
        const char *what, *routing, *out;
    } cases[] = {
        {"two sections, one empty line between",
         "; comment\nROUTING INSTRUCTIONS\n  a\nEND\nskipped\nPURSUIT\n  b\nEND more\n",
         "ROUTING INSTRUCTIONS\n  a\nEND\n\nPURSUIT\n  b\nEND more\n\n"},
        {"final END without line end", "LONG DISTANCE\n x\nEND", "LONG DISTANCE\n x\nEND"},
        {"section without END", "PHONE NO TRANSFORMS\n 1\n 2\n", "PHONE NO TRANSFORMS\n 1\n 2\n"},
        {"header without line end", "PURSUIT", "PURSUIT"},
        {"prefixes line only", "PREFIXES 1-\n 9\nPREFIXE\n", "PREFIXES 1-\n\nPREFIXE\n\n"},
        {"prefixes without line end", "PREFIXES", "PREFIXES\n"},
        {"headers only in capitals at the start",
         " PURSUIT\npursuit\nPursuit\n routing instructions\nEND\n", ""},
        {"none of the headers", "BAG CONSOLIDATION\n123/456\nEND\n", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(copied(dos_text(c.routing)), dos_text(c.out)) << c.what;
}

TEST(BuildRte, HundredCharacterLines) {
    const std::string in_section(100, 'x');
    // Inside a section a line longer than one 78-character piece comes out whole, with no line end
    // added at the join.
    EXPECT_EQ(copied(dos_text("PURSUIT\n" + in_section + "\nEND\n")),
              dos_text("PURSUIT\n" + in_section + "\nEND\n\n"));
    // Outside a section the second piece is a line of its own.
    const std::string outside = std::string(78, 'z') + "PREFIXES" + std::string(14, 'q');
    // The 78 z's fill the first piece, so PREFIXES opens the second and is taken as a header.
    EXPECT_EQ(copied(dos_text(outside + "\n")),
              dos_text("PREFIXES" + std::string(14, 'q') + "\n\n"));
}

TEST(BuildRteDeath, RoutingFileMissingEndsWithTwo) {
    RunBoard b;
    b.node(0, "123456", '1');
    b.put("GTNETDAY.LOG", dos_text("12-20-26\n100/100 x\n"));
    EXPECT_EXIT(build_rte(), ::testing::ExitedWithCode(2), "");
    // The day's log was put back on the way out.
    EXPECT_EQ(b.file("GTNETDAY.LOG"), dos_text("12-20-26\n100/100 x\n"));
    EXPECT_FALSE(b.exists("$$GTND$$.$$$"));
}

TEST(BuildRteDeath, RushpollDatUnwritableEndsWithTwo) {
    RunBoard b;
    b.node(0, "123456", '1');
    b.put("ROUTING.BBS", "");
    // A directory of that name cannot be opened for writing, even by a user whom file permissions
    // would not stop.
    std::filesystem::create_directory(b.path("rushpoll.dat"));
    EXPECT_EXIT(build_rte(), ::testing::ExitedWithCode(2), "");
}

TEST(KillRte, DeletesWhateverTheCase) {
    RunBoard b;
    // The name is in capitals here, while the tests above read the file as rushpoll.dat; the
    // delete must find either.
    b.put("RUSHPOLL.DAT", "x");
    kill_rte();
    EXPECT_FALSE(b.exists("RUSHPOLL.DAT"));
    kill_rte(); // nothing to delete: no complaint
}

} // namespace
