/*
 * Checks how sort() orders the 40 entries of CONFIG.NODE and how auto_config() fills them from
 * ROUTING.BBS. Both work on the global CONFIG, so each fixture first puts it in a known state:
 * defaults for the sorting tests, recognisable filler for the routing tests. put() plants entries,
 * the call under test rearranges or overwrites them, and key() and text() read them back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/config.h"
#include "run/ezconfig.h"
#include "run/sort.h"
#include "support/test_support.h"

namespace {

// Copies exactly 6 and 13 bytes and no terminator, so netnode and mods must be at least that long;
// short modifiers need padding with blanks.
void put(int k, const char *netnode, char priority = '1', const char *mods = "             ") {
    std::memcpy(CONFIG.NODE[k].net, netnode, 6);
    std::memcpy(CONFIG.NODE[k].modifiers, mods, 13);
    CONFIG.NODE[k].priority = priority;
}

std::string key(int k) {
    return std::string(CONFIG.NODE[k].net, 6);
}
// Reads on from net through the modifiers to the priority, so it relies on the three fields lying
// side by side: 6 + 13 + 1 bytes.
std::string text(int k) {
    return std::string(CONFIG.NODE[k].net, 20);
}

class Sorting : public ::testing::Test {
  protected:
    void SetUp() override { CONFIG = default_config(); }
};

TEST_F(Sorting, NetNodeOrders) {
    struct Case {
        int opt;
        std::vector<std::string> want;
    };
    for (const Case &c :
         {Case{1, {"999001", "123456", "050010"}}, Case{2, {"050010", "123456", "999001"}}}) {
        CONFIG = default_config();
        put(1, "123456");
        put(2, "050010");
        put(4, "999001");
        sort(c.opt);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(key(k), c.want[k]) << "order " << c.opt;
        for (int k = 3; k < 40; ++k) {
            EXPECT_EQ(text(k), std::string(19, ' ') + "1") << "order " << c.opt << " entry " << k;
        }
    }
}

TEST_F(Sorting, SameNodeOrderedByModifiersThenPriority) {
    put(0, "123456", '1', "/A           ");
    put(1, "123456", '2', "/B           ");
    put(2, "123456", '1', "/B           ");
    sort(2);
    EXPECT_EQ(text(0), "123456/A           1");
    EXPECT_EQ(text(1), "123456/B           1");
    EXPECT_EQ(text(2), "123456/B           2");
}

TEST_F(Sorting, PriorityOrdersAreStableAndEmptiesLast) {
    put(1, "000001", '2');
    put(2, "000002", '5');
    put(3, "000003", '2');
    put(4, "000004", '9');
    // By priority alone this blank entry would land between '9' and '5'; it has to go last and get
    // priority '1' back.
    CONFIG.NODE[0].priority = '7'; // an empty entry with some priority
    sort(3);
    EXPECT_EQ(key(0), "000004");
    EXPECT_EQ(key(1), "000002");
    EXPECT_EQ(key(2), "000001");
    EXPECT_EQ(key(3), "000003");
    for (int k = 4; k < 40; ++k)
        EXPECT_EQ(CONFIG.NODE[k].priority, '1');

    // Starts from the order just left, 4, 2, 1, 3; nodes 1 and 3 share priority '2' and keep their
    // order in both sorts.
    sort(4);
    EXPECT_EQ(key(0), "000001");
    EXPECT_EQ(key(1), "000003");
    EXPECT_EQ(key(2), "000002");
    EXPECT_EQ(key(3), "000004");
    for (int k = 4; k < 40; ++k) {
        EXPECT_EQ(CONFIG.NODE[k].net[0], ' ');
        EXPECT_EQ(CONFIG.NODE[k].priority, '1');
    }
}

TEST_F(Sorting, OtherValuesAndSortedListsChangeNothing) {
    put(0, "123456", '3');
    put(3, "050010", '4');
    CRASH_CFG before = CONFIG;
    for (int opt : {0, 5, -1}) {
        sort(opt);
        EXPECT_EQ(std::memcmp(&before, &CONFIG, sizeof CONFIG), 0) << opt;
    }
    sort(2);
    CRASH_CFG sorted = CONFIG;
    sort(2);
    EXPECT_EQ(std::memcmp(&sorted, &CONFIG, sizeof CONFIG), 0);
}

class EzConfig : public ::testing::Test {
  protected:
    TempDir dir;
    void SetUp() override {
        reset_globals();
        setenv("GTPATH", (dir.path + "/").c_str(), 1);
        get_gtpath();
        for (int k = 0; k < 40; ++k)
            put(k, "777777", '3');
    }
    void routing(const std::string &body) { write_file(dir / "ROUTING.BBS", body); }
};

// Leading blanks and trailing text do no harm, while 12/345 and the blank line are skipped without
// using up a slot. The first END line stops the reading, so 555/555 is not taken. File order is
// kept: 200010 stays before 100200.
TEST_F(EzConfig, FirstSectionBecomesEntries) {
    routing("; my routing\r\nBAG CONSOLIDATION\r\n001/002 more text\r\n  123/456\r\n"
            "12/345\r\n\r\n200/010\r\n100/200\r\n300/400\r\nEND OF SECTION\r\n"
            "BAG CONSOLIDATION\r\n555/555\r\nEND\r\n");
    EXPECT_EQ(auto_config(), 0);
    const char *want[] = {"001002", "123456", "200010", "100200", "300400"};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(text(k), std::string(want[k]) + std::string(13, ' ') + "1") << k;
        EXPECT_EQ(CONFIG.NODE[k].nul, 0);
    }
    for (int k = 5; k < 40; ++k)
        EXPECT_EQ(key(k), "777777") << k;
}

TEST_F(EzConfig, HeaderThenEndWritesNothing) {
    routing("BAG CONSOLIDATION here\nEND\n");
    EXPECT_EQ(auto_config(), 0);
    EXPECT_EQ(key(0), "777777");
}

// The header counts only in capitals and at the start of a line, otherwise the result is 254; an
// absent file gives 255.
TEST_F(EzConfig, MissingHeaderOrFile) {
    routing("  BAG CONSOLIDATION\nbag consolidation\n001/002\nEND\n");
    EXPECT_EQ(auto_config(), 254);
    EXPECT_EQ(key(0), "777777");
    std::memcpy(CONFIG.RTE_NAME, "NOSUCH.BBS  ", 12);
    EXPECT_EQ(auto_config(), 255);
}

// Of the 45 lines, 000/000 to 039/039 fill the 40 slots and the rest are left out; a section
// without END still returns 0.
TEST_F(EzConfig, FortyEntriesAtMostAndNoEndLine) {
    std::string body = "BAG CONSOLIDATION\n";
    for (int i = 0; i < 45; ++i) {
        char line[16];
        std::snprintf(line, sizeof line, "%03d/%03d\n", i, i);
        body += line;
    }
    routing(body);
    EXPECT_EQ(auto_config(), 0);
    EXPECT_EQ(key(39), "039039");
    EXPECT_EQ(key(0), "000000");
}

} // namespace
