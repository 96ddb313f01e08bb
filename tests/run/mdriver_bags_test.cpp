/*
 * Checks what is handed to MDRIVER and MDIST: the command line, the call list in rushpoll.dat for
 * the next priority and for absolute nodes, and the start of MDIST once mail is in. edit_level
 * moves to the next priority that has nodes and writes its list; chk_absolute then lists absolute
 * nodes whose bags still wait, and chk_allcalled trims that list by the log lines added since.
 * Keys are queued ahead with pc_key_push to answer the count-downs. Nodes, times and marks are
 * global, so each test builds a new board first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/machine/bios.h"
#include "run/bags.h"
#include "run/daylog.h"
#include "run/mdriver.h"
#include "run_board.h"

namespace {

// Clears the whole field first, so no character of a longer earlier value remains, and copies at
// most N - 1 characters, which keeps the final zero.
template <size_t N> void set(char (&field)[N], const char *text) {
    std::memset(field, 0, N);
    std::memcpy(field, text, std::min(std::strlen(text), N - 1));
}

// Each switch depends on one value: recon gives /G, a DSZ type of EXE or COM gives /ZE or /ZC,
// BIMD Y gives /I, all in either case where the rows try it. A call limit of " 20" becomes /L20
// without its blank, while " 0" and a blank field add no switch.
TEST(MdriverArgs, Switches) {
    struct Case {
        const char *dsz, *bimd, *max_call;
        bool recon;
        const char *want;
    } cases[] = {
        {"EXE", "N", " 20", true, " 9:05 09:35 09:35 /Q /CC /OW /G /r:rushpoll.dat  /ZE /L20 "},
        {"exe", "y", " 0", false, " 9:05 09:35 09:35 /Q /CC /OW /r:rushpoll.dat  /ZE /I "},
        {"COM", "N", "   ", true, " 9:05 09:35 09:35 /Q /CC /OW /G /r:rushpoll.dat  /ZC "},
        {"   ", "Y", "  3", true, " 9:05 09:35 09:35 /Q /CC /OW /G /r:rushpoll.dat  /I /L3 "},
    };
    for (const Case &c : cases) {
        RunBoard b;
        start = {9, 5, 0, 0};
        VARS.PRIORITY = '2';
        // Priority '2' selects END_TIME[2]. The size 6 holds the five characters and the zero, and
        // the closing time appears twice in the arguments.
        std::snprintf(END_TIME[2], 6, "09:35");
        set(CONFIG.DSZ_TYPE, c.dsz);
        set(CONFIG.USE_BIMD, c.bimd);
        set(CONFIG.MAX_CALL, c.max_call);
        EXPECT_EQ(mdriver_args(c.recon), c.want) << c.dsz << c.bimd << c.max_call;
    }
    // An empty closing time adds no word.
    RunBoard b;
    start = {9, 5, 0, 0};
    EXPECT_EQ(mdriver_args(true), " 9:05 /Q /CC /OW /G /r:rushpoll.dat  /ZE /L20 ");
}

// Priorities 1 and 3 tagged, 2 only on an untagged entry.
struct Levels : RunBoard {
    // TOT_TAG counts the three tagged entries, not all four. The block therefore has four slots,
    // and its 14 + 4 * 40 = 174 bytes fit into the 300 of filler.
    Levels() {
        node(0, "100001", '1');
        node(1, "200002", '2', false);
        node(2, "300003", '3');
        node(3, "300004", '3');
        std::snprintf(END_TIME[3], 6, "11:30");
        VARS.PRIORITY_DEPTH = '3';
        TOT_TAG = 3;
        put("rushpoll.dat", std::string(300, '#'));
    }
};

// The untagged entry is enough to make priority 2 exist, so edit_level stays there instead of
// going on to 3. It has no line to write, returns 0 and puts END right after the heading.
TEST(EditLevel, PriorityOnlyUntaggedEntriesCarryGivesNoLines) {
    Levels b;
    VARS.PRIORITY = '2';
    EXPECT_EQ(edit_level(), 0);
    EXPECT_EQ(VARS.PRIORITY, '2');
    EXPECT_EQ(b.file("rushpoll.dat").substr(0, 54),
              dos_text("CALL WINDOWS\nEND" + std::string(35, ' ') + "\n"));
}

TEST(EditLevel, NextPriorityBlock) {
    Levels b;
    CONFIG.NODE[1].priority = '5'; // nothing at 2: straight on to 3
    VARS.PRIORITY = '2';
    // The result is the number of lines written. Two calls, END and one spare fill the four slots,
    // the closing time 11:30 comes from END_TIME[3], and the byte after them is still '#'.
    EXPECT_EQ(edit_level(), 2);
    EXPECT_EQ(VARS.PRIORITY, '3');
    const std::string want = dos_text("CALL WINDOWS\n  300/003, 10:50-11:30 /M             \n"
                                      "  300/004, 10:50-11:30 /M             \nEND" +
                                      std::string(35, ' ') + "\n" + std::string(38, ' ') + "\n");
    EXPECT_EQ(b.file("rushpoll.dat").substr(0, want.size() + 1), want + "#");
}

// Esc ends the program with code 0, and on the way out the run's log is joined to the day's, just
// as on a fatal end.
TEST(EditLevelDeath, CountDownAbortedByAKeyPutsTheLogBack) {
    Levels b;
    b.put("GTNETDAY.LOG", dos_text("12-20-26\n100/100 day\n"));
    ASSERT_EQ(set_aside_daylog(), 0);
    b.put("GTNETDAY.LOG", dos_text("12-20-26\n100/001 run\n"));
    VARS.PRIORITY = '3';
    pc_key_push(0x011B); // Esc
    EXPECT_EXIT(edit_level(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(b.file("GTNETDAY.LOG"), dos_text("12-20-26\n100/100 day\n100/001 run\n"));
    EXPECT_FALSE(b.exists("$$GTND$$.$$$"));
    // The block was not rewritten: the run ended before it.
    EXPECT_EQ(b.file("rushpoll.dat"), std::string(300, '#'));
    // The child process took the key from its own copy of the queue; here it still waits and would
    // answer the count-down of a later test.
    pc_key_clear();
    comb_gtnd();
}

TEST(EditLevel, EnterGoesOn) {
    Levels b;
    VARS.PRIORITY = '3';
    pc_key_push(0x1C0D);
    EXPECT_EQ(edit_level(), 2);
    // The key must be used up, or it would answer the next count-down as well.
    EXPECT_EQ(pc_key_count(), 0);
}

// Absolute nodes 123/456 and 200/010, tagged 300/030, untagged 400/040.
struct Absolute : RunBoard {
    // Each node tests one condition: 300/030 is tagged but not absolute, 400/040 is absolute but
    // not tagged. Neither may be called in the absolute phase, so at most two lines are expected.
    Absolute() {
        node(0, "123456");
        node(1, "200010");
        node(2, "300030");
        node(3, "400040", '1', false);
        VARS.ABSOLUTE[0] = VARS.ABSOLUTE[1] = 1;
        VARS.ABSOLUTE[3] = 1;
        start = {10, 50, 0, 0};
        end = {11, 20, 0, 0};
        TOT_TAG = 3;
        put("rushpoll.dat", std::string(300, '#'));
        put("GTNETDAY.LOG", "old run lines\r\n");
    }
    std::string line(const char *addr) const {
        return std::string("  ") + addr + ", 10:50-11:20 /M             \n";
    }
};

TEST(ChkAbsolute, OnlyAbsoluteNodesWithBagsAreCalledAgain) {
    struct Case {
        const char *what;
        // A bag names its node by the last three characters before the dot and its net by the
        // extension: G0ABC456.123 is for 123/456. G0ABC123.456 is thus for 456/123 and matches
        // nothing here. Both the G0 and B0 prefixes count, in either case.
        std::vector<const char *> bags;
        std::string block;
        int want;
    } cases[] = {
        {"only a B0 bag",
         {"B0XYZ456.123", "G0ABC123.456"},
         "  123/456, 10:50-11:20 /M             \n",
         0},
        {"two nodes with bags",
         {"G0ABC456.123", "g0zzz010.200"},
         "  123/456, 10:50-11:20 /M             \n  200/010, 10:50-11:20 /M             \n",
         0},
        {"no bag", {"G0ABC040.400"}, "", 1},
    };
    for (const Case &c : cases) {
        Absolute b;
        for (const char *bag : c.bags)
            b.bag("MAILOUT", bag);
        EXPECT_EQ(chk_absolute(), c.want) << c.what;
        // The absolute phase is switched on even when no bag waits and the result is 1.
        EXPECT_EQ(ABS_CALLING, 1);
        const int lines = static_cast<int>(std::count(c.block.begin(), c.block.end(), '\n'));
        std::string spare;
        // Calls, END and spares always add up to four slots, TOT_TAG + 1: one call leaves two
        // spares, no call leaves three.
        for (int n = lines; n < 3; ++n)
            spare += std::string(38, ' ') + "\n";
        const std::string want =
            dos_text("CALL WINDOWS\n" + c.block + "END" + std::string(35, ' ') + "\n" + spare);
        EXPECT_EQ(b.file("rushpoll.dat").substr(0, want.size() + 1), want + "#") << c.what;
        // The run's log is left alone.
        EXPECT_EQ(b.file("GTNETDAY.LOG"), "old run lines\r\n") << c.what;
        // The next pass of the connection check keeps the same block.
        b.put("rushpoll.dat", std::string(300, '#'));
        // The block was filled with '#' again, so chk_allcalled has to write the entire list
        // itself. The log names no node, so the result depends on the waiting bags alone.
        EXPECT_EQ(chk_allcalled(), lines == 0 ? 1 : 0) << c.what;
        EXPECT_EQ(b.file("rushpoll.dat").substr(0, want.size() + 1), want + "#") << c.what;
    }
}

// Lines MDRIVER wrote before the check do not spare an absolute node whose
// bag still waits; a line it adds after the check does, and so does another
// tagged entry of the same node, which needs no call of its own.
TEST(ChkAbsolute, NextPassCountsOnlyWhatTheCheckLeftAndLaterLines) {
    struct Case {
        const char *what;
        const char *later; // appended after the check
        bool twin;         // 123/456 tagged twice, once not absolute
        std::string block;
        int want;
    } cases[] = {
        {"earlier lines", "", false,
         "  123/456, 10:50-11:20 /M             \n  200/010, 10:50-11:20 /M             \n", 0},
        {"one reached after the check", "200/010 11:00-11:01 Mail exchanged\r\n", false,
         "  123/456, 10:50-11:20 /M             \n", 0},
        {"both reached after the check", "123/456 x\r\n200/010 y\r\n", false, "", 1},
        {"a tagged twin that is not absolute", "", true, "  200/010, 10:50-11:20 /M             \n",
         0},
    };
    for (const Case &c : cases) {
        Absolute b;
        if (c.twin) b.node(4, "123456");
        b.put("GTNETDAY.LOG", "12-20-26\r\n123/456 10:51-10:52 Mail exchanged\r\n200/010 x\r\n");
        b.bag("MAILOUT", "G0ABC456.123");
        b.bag("MAILOUT", "G0ABC010.200");
        pc_key_push(0x1C0D);
        ASSERT_EQ(chk_absolute(), 0) << c.what;
        // The old text is written back with the new line behind it, so the log only grows, as it
        // does when MDRIVER appends. The earlier 123/456 and 200/010 lines must still not count.
        b.put("GTNETDAY.LOG", b.file("GTNETDAY.LOG") + c.later);
        EXPECT_EQ(chk_allcalled(), c.want) << c.what;
        const std::string want =
            dos_text("CALL WINDOWS\n" + c.block + "END" + std::string(35, ' '));
        EXPECT_EQ(b.file("rushpoll.dat").substr(0, want.size()), want) << c.what;
    }
}

TEST(ChkAbsolute, KeyOtherThanEnterEndsTheCalling) {
    Absolute b;
    b.bag("MAILOUT", "G0ABC456.123");
    pc_key_push(0x011B);
    // The bag still waits, yet the result is 1, the same as with nothing left to call. Unlike
    // edit_level, chk_absolute returns here and does not end the program.
    EXPECT_EQ(chk_absolute(), 1);
}

// Each check of the absolute phase reads the outbound as the last MDRIVER
// run left it, whatever the node list's marks last saw of it.
TEST(ChkAbsolute, ReadsTheOutboundAfreshEachTime) {
    Absolute b;
    b.bag("MAILOUT", "G0ABC456.123");
    // Sets the mark to 1 while the bag exists. The bag is then removed, so a check that trusted
    // the mark would still call 123/456.
    chk_4_bag_node("123", "456", 0);
    EXPECT_EQ(BAGAVAIL[0], 1);
    std::filesystem::remove(b.dir / "MAILOUT/G0ABC456.123");
    EXPECT_EQ(chk_absolute(), 1);
    b.bag("MAILOUT", "b0abc010.200");
    pc_key_push(0x1C0D);
    EXPECT_EQ(chk_absolute(), 0);
    EXPECT_EQ(b.file("rushpoll.dat").substr(0, 54), dos_text("CALL WINDOWS\n" + b.line("200/010")));
    // The marks are kept outside the board, so they are dropped here and do not reach the next
    // test.
    bag_marks_forget();
}

TEST(BagMarks, NamedDrive) {
    RunBoard b;
    b.bag("MAILOUT", "B0QQQ456.123");
    // The 7 proves that the mark is overwritten, not added to. chk_4_bag_node returns 0 whether or
    // not it finds a bag; the answer is in BAGAVAIL, while bag_waiting returns it directly.
    BAGAVAIL[3] = 7;
    EXPECT_EQ(chk_4_bag_node("123", "456", 3), 0);
    EXPECT_EQ(BAGAVAIL[3], 1);
    EXPECT_EQ(chk_4_bag_node("456", "123", 4), 0);
    EXPECT_EQ(BAGAVAIL[4], 0);
    // The file name would match a blank address character for character. The mark must still fall
    // from 1 to 0, since a blank address has no bags.
    b.bag("MAILOUT", "G0QQQ   .   ");
    BAGAVAIL[5] = 1;
    chk_4_bag_node("   ", "   ", 5);
    EXPECT_EQ(BAGAVAIL[5], 0);
    EXPECT_EQ(bag_waiting("123", "456"), 1);
}

// MDIST.COM that records its start in MDIST.RAN.
struct Mdist : RunBoard {
    // A shell script stands in for the program, so it needs the run bit. It records its own path
    // and the number of its arguments, next to itself.
    Mdist() {
        put("MDIST.COM", "#!/bin/sh\necho \"$0 $#\" > \"$(dirname \"$0\")/MDIST.RAN\"\n");
        std::filesystem::permissions(path("MDIST.COM"), std::filesystem::perms::owner_all);
    }
};

// DO_MDIST must be Y in either case, and there must be mail: REC_BAG set, or a G0 or B0 bag in
// MAILIN. An X0 file is not enough, and N wins over both. run_mdist returns 0 whether it started
// the program or not, so the record file decides.
TEST(RunMdist, StartedWhenMailCameIn) {
    struct Case {
        const char *what, *do_mdist, *mailin;
        int rec_bag;
        bool started;
    } cases[] = {
        {"mail received", "Y", nullptr, 1, true},
        {"a G0 bag waits", "y", "G0000001.001", 0, true},
        {"a B0 bag waits", "Y", "b0000001.001", 0, true},
        {"no mail", "Y", "X0000001.001", 0, false},
        {"switched off", "N", "G0000001.001", 1, false},
    };
    for (const Case &c : cases) {
        Mdist b;
        set(CONFIG.DO_MDIST, c.do_mdist);
        REC_BAG = static_cast<int16_t>(c.rec_bag);
        if (c.mailin) b.bag("MAILIN", c.mailin);
        EXPECT_EQ(run_mdist(), 0);
        EXPECT_EQ(b.exists("MDIST.RAN"), c.started) << c.what;
        if (c.started) {
            // The program is started by its full path and with no arguments.
            EXPECT_EQ(b.file("MDIST.RAN"), b.path("MDIST.COM") + " 0\n") << c.what;
        }
    }
}

TEST(RunMdistDeath, CannotBeStartedEndsWithThree) {
    Mdist b;
    // Without the run bit the start itself fails, and the run ends with 3, not with the 2 that
    // edit_level and chk_allcalled use for a failed open.
    std::filesystem::permissions(b.path("MDIST.COM"), std::filesystem::perms::owner_read);
    REC_BAG = 1;
    EXPECT_EXIT(run_mdist(), ::testing::ExitedWithCode(3), "");
}

} // namespace
