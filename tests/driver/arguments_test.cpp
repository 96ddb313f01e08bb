/*
 * Runs command lines through apply_arguments and checks what they leave in the globals: the loaded
 * configuration, the tagged entries, the ending time and the automated flag. The fixture first
 * writes a nine-record configuration file into a temporary directory and sets a virtual clock to
 * 08:00. Entry 0 of a record carries the record's number, which shows a test what was loaded.
 * Because the globals outlive a single call, the loops over cases put them back before each one.
 * The last test needs no fixture: it hands single words to argument_mistake and checks how the
 * answer begins.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/config.h"
#include "driver/driver.h"
#include "pc/machine/clock.h"
#include "support/test_support.h"

namespace {

// Copies six bytes from net onwards, three of net and three of node, with no terminator; `netnode`
// must hold at least six characters.
void set_node(CRASH_CFG &c, int k, const char *netnode) {
    std::memcpy(c.NODE[k].net, netnode, 6);
}

// Nine records; record n has entry 0 = "00n00n", and record 1 and 3 have
// 123456 at entries 2 and 5.
class Arguments : public ::testing::Test {
  protected:
    TempDir dir;
    StartState st;
    void SetUp() override {
        pc_clock_virtual({2026, 12, 20, 8, 0, 0, 0});
        reset_globals();
        // Set before get_gtpath and the first readcfg, so that the records are read and written in
        // the temporary directory.
        setenv("GTPATH", (dir.path + "/").c_str(), 1);
        get_gtpath();
        readcfg(1);
        // Counting down leaves record 1 in CONFIG at the end. Each pass starts from the defaults,
        // or the 123456 entries of record 3 would carry over into record 2.
        for (int n = 9; n >= 1; --n) {
            CONFIG = default_config();
            std::string id = "00" + std::to_string(n) + "00" + std::to_string(n);
            set_node(CONFIG, 0, id.c_str());
            if (n == 1 || n == 3) {
                set_node(CONFIG, 2, "123456");
                set_node(CONFIG, 5, "123456");
            }
            // A net of two characters, filled up with a blank to three. With entries 0, 2 and 5 it
            // makes four non-empty entries in record 1.
            set_node(CONFIG, 7, "12 456");
            writecfg(n);
        }
        ASSERT_EQ(readcfg(1), 0);
        write_file(dir / "GTNET.LOG", "");
        // Taken under the virtual clock, so the start that /T is measured against is 08:00.
        gettime(&start);
    }
    void TearDown() override { pc_clock_real(); }
    void apply(std::vector<std::string> words) {
        // The program's name goes in before any pointer is taken, since the insertion moves the
        // strings that argv is to point into.
        words.insert(words.begin(), "rushpoll");
        std::vector<char *> argv;
        for (auto &w : words)
            argv.push_back(w.data());
        apply_arguments(static_cast<int>(argv.size()), argv.data(), &st);
    }
    std::string first_entry() const { return std::string(CONFIG.NODE[0].net, 6); }
};

TEST_F(Arguments, ConfigurationSelection) {
    struct Case {
        std::vector<std::string> args;
        int cnf;
    };
    for (const Case &c : {Case{{"/c3"}, 3}, Case{{"-C3"}, 3}, Case{{"/C3"}, 3}, Case{{"/C9"}, 9},
                          Case{{"/C3", "/Cx"}, 3}, Case{{"/C3", "/C12"}, 3},
                          Case{{"/C3", "/C0"}, 3}, Case{{"/C3", "/C-1"}, 3}}) {
        // Back to 1 for each case; otherwise a case that selected nothing would pass on the 3 left
        // by the one before.
        CNF_NUM = 1;
        readcfg(1);
        apply(c.args);
        EXPECT_EQ(CNF_NUM, c.cnf) << c.args.back();
        EXPECT_EQ(first_entry(), "00" + std::to_string(c.cnf) + "00" + std::to_string(c.cnf))
            << c.args.back();
    }
}

TEST_F(Arguments, NonNumberReloadsTheCurrentConfiguration) {
    apply({"/C3"});
    // Marks the copy in memory only. The mark is gone after /Cx, which shows that record 3 was
    // read again from the file.
    CONFIG.NODE[0].net[0] = 'X';
    apply({"/Cx"});
    EXPECT_EQ(CNF_NUM, 3);
    EXPECT_EQ(first_entry(), "003003");
}

TEST_F(Arguments, BareSlashCDoesNothing) {
    CONFIG.NODE[0].net[0] = 'X';
    apply({"/C"});
    EXPECT_EQ(CONFIG.NODE[0].net[0], 'X');
}

TEST_F(Arguments, NodeArgumentsTagEveryMatchingEntry) {
    struct Case {
        std::vector<std::string> args;
        int tot;
        bool absolute;
    };
    // Entries 2 and 5 of record 1 match 123/456, so one argument gives a total of 2. Given twice
    // it gives 4, while USED stays 1: the total counts taggings, not entries. 12/456 misses entry
    // 7, whose net has a blank in third place.
    for (const Case &c :
         {Case{{"123/456A"}, 2, true}, Case{{"123/456a"}, 2, true}, Case{{"123/456"}, 2, false},
          Case{{"123/456", "123/456"}, 4, false}, Case{{"12/456"}, 0, false},
          Case{{"123/45"}, 0, false}, Case{{"999/999"}, 0, false}, Case{{"123/"}, 0, false},
          Case{{"hello", "/X", "12"}, 0, false}}) {
        reset_globals();
        get_gtpath();
        readcfg(1);
        apply(c.args);
        EXPECT_EQ(TOT_TAG, c.tot) << c.args[0];
        for (int k = 0; k < 40; ++k) {
            bool match = c.tot > 0 && (k == 2 || k == 5);
            EXPECT_EQ(VARS.USED[k], match ? 1 : 0) << c.args[0] << " entry " << k;
            EXPECT_EQ(VARS.ABSOLUTE[k], match && c.absolute ? 1 : 0) << c.args[0] << " entry " << k;
        }
    }
}

TEST_F(Arguments, NetOfTwoCharactersNeedsItsBlank) {
    apply({"12 /456"});
    EXPECT_EQ(VARS.USED[7], 1);
    EXPECT_EQ(TOT_TAG, 1);
}

TEST_F(Arguments, TagsStayOnTheirPositionsAcrossConfigurations) {
    // 001/001 tags entry 0 of record 1, then /C3 loads record 3 beneath the tag, which now stands
    // on 003/003.
    apply({"001/001", "/C3"});
    EXPECT_EQ(VARS.USED[0], 1);
    EXPECT_EQ(first_entry(), "003003");
    EXPECT_TRUE(any_tagged_node());
}

TEST_F(Arguments, EndingTime) {
    for (const char *arg : {"/T:9:30", "/T:09:30", "-t:09:30"}) {
        // 24:00 again before each form, so that 9:30 from the previous one cannot pass for a
        // result.
        VARS.e_hr = 24;
        VARS.e_min = 0;
        st = {};
        apply({arg});
        EXPECT_EQ(VARS.e_hr, 9) << arg;
        EXPECT_EQ(VARS.e_min, 30) << arg;
        EXPECT_EQ(st.BADTIME, 0) << arg;
    }
}

TEST_F(Arguments, EndingTimeNotLaterThanTheStartEndsWithFive) {
    for (const char *arg : {"/T:08:00", "/T:7:59", "-T:00:00"}) {
        // The exit happens in a child process, so the test program and its globals survive it.
        // 08:00 equals the start and is refused too.
        EXPECT_EXIT(apply({arg}), ::testing::ExitedWithCode(5), "") << arg;
    }
}

TEST_F(Arguments, NotConnectedTagsEveryNonEmptyEntry) {
    apply({"/NC"});
    EXPECT_EQ(st.AUTOMATED, 1);
    int tagged = 0;
    for (int k = 0; k < 40; ++k)
        tagged += VARS.USED[k];
    EXPECT_EQ(tagged, 4); // entries 0, 2, 5, 7
    EXPECT_EQ(TOT_TAG, 4);
}

TEST_F(Arguments, BlankNodeArgumentTagsOnlyEmptyEntries) {
    apply({"   /   "});
    // Empty entries raise the total but any_tagged_node still answers no, so the total alone does
    // not tell whether there is a node to call.
    EXPECT_GT(TOT_TAG, 0);
    EXPECT_FALSE(any_tagged_node());
}

// Plain typing errors against the forms the grammar keeps, and words that
// stay mere warnings.
TEST(ArgumentMistakes, RefusedAndKeptForms) {
    // The pairs mark the limits: 104/4 is kept but 250/1012 and 2500/101 have a part of four
    // digits; 24:00 is kept but 25:00 and 9:60 are refused.
    struct Case {
        const char *arg;
        const char *starts; // the start of the mistake's text; "" for none
    } cases[] = {
        // kept: the grammar's forms, byte-for-byte keys and ignored words
        {"123/456", ""},
        {"104/4", ""},
        {"4/4A", ""},
        {"123/456a", ""},
        {"12 /456", ""},
        {"104/4  ", ""},
        {"123/456A  ", ""},
        {"abc/def", ""},
        {"250/", ""},
        {"/C3", ""},
        {"-c9", ""},
        {"/C", ""},
        {"/Cx", ""},
        {"/C2x", ""},
        {"/NC", ""},
        {"-nc", ""},
        {"/T:9:30", ""},
        {"/T:09:30", ""},
        {"-t:24:00", ""},
        {"/T:0:00", ""},
        {"/T:23:59", ""},
        {"/T:9:30 ", ""},
        {"--plan", ""},
        {"-h", ""},
        {"/?", ""},
        {"/X", ""},
        {"hello", ""},
        {"-p", ""},
        {"/planet", ""},
        // refused
        {"-plan", "-plan is not an option"},
        {"/Help", "/Help is not an option"},
        {"-export", "-export is not an option"},
        {"/import", "/import is not an option"},
        {"-version", "-version is not an option"},
        {"/T10:00", "/T10:00 is not an ending"},
        {"/T", "/T is not an ending"},
        {"/T:", "/T: is not an ending"},
        {"/T:25:00", "/T:25:00 is not an ending"},
        {"/T:9:60", "/T:9:60 is not an ending"},
        {"/T:9", "/T:9 is not an ending"},
        {"/T:123:00", "/T:123:00 is not an"},
        {"/T:-1:00", "/T:-1:00 is not an ending"},
        {"/C10", "/C10 names no configuration"},
        {"/C0", "/C0 names no configuration"},
        {"-c-1", "-c-1 names no configuration"},
        {"250/1012", "250/1012 is not a node: net and"},
        {"2500/101", "2500/101 is not a node"},
        {"317/0050", "317/0050 is not a node"},
        {"250/101B", "250/101B is not a node: only A"},
        {"250/101Ax", "250/101Ax is not a node: only A"},
        {"250/101,", "250/101, is not a node"},
    };
    for (const Case &c : cases) {
        const std::string why = argument_mistake(c.arg);
        if (*c.starts == '\0')
            EXPECT_EQ(why, "") << c.arg;
        else
            EXPECT_EQ(why.rfind(c.starts, 0), 0u) << c.arg << ": " << why;
    }
}

} // namespace
