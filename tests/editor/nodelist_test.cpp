// The node list: its screen, tagging, paging, loading, sorting, E-Z
// configuration, priority reset, shell, help and the question on leaving.
#include <chrono>
#include <fstream>
#include <sched.h>
#include <thread>

#include "editor_fixture.h"
#include "run/bags.h"
#include "run/sort.h"

using namespace editor_test;

namespace {

// Node list colours: outside the windows, yellow, black, light cyan, white
// and light red on blue; untagged, tagged and absolute fields; white,
// yellow and black on magenta.
const std::initializer_list<LEGEND> NODE_LIST = {
    {' ', 0x70}, {'Y', 0x1E}, {'.', 0x10}, {'C', 0x1B}, {'W', 0x1F}, {'R', 0x1C},
    {'u', 0x3F}, {'m', 0x5F}, {'b', 0x6F}, {'y', 0x5E}, {'k', 0x50}, {'e', 0x4F}};

class NodeList : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        node(0, "123456", "/M           ", '2');
        node(1, "200010", "             ", '3');
        node(3, " 12034"); // a net written right-aligned: no node
        node(20, "300030", "             ", '4');
        writecfg(255);
    }
    // Field `id` of the node list, as the screen shows it.
    static std::string field_text(const SCREEN_IMAGE &s, int id) {
        return glyphs(s, 6 + id % 10, id < 10 ? 13 : 43, 23);
    }
    static int field_attr(const SCREEN_IMAGE &s, int id) {
        return attr(s, id < 10 ? 13 : 43, 6 + id % 10);
    }
    std::vector<int> edited_ids() const {
        std::vector<int> ids;
        for (const EDIT &e : edits)
            ids.push_back(e.id);
        return ids;
    }
};

TEST_F(NodeList, ScreenWithTaggedAbsoluteNodesAndABag) {
    bag("G0ABC456.123"); // for 123/456
    bag("G0ABC123.456"); // for 456/123, which is not in the list
    push({ENTER, ALT_A, ESC, KEY_n});
    EXPECT_EQ(cfg_tag(0), 0);
    ASSERT_EQ(edits.size(), 3u);

    // As it opens: nothing tagged, the counters at 0.
    const SCREEN_IMAGE &first = at_edit(0);
    EXPECT_EQ(glyphs(first, 2, 60, 16), "TAGGED NODES:  0");
    EXPECT_EQ(glyphs(first, 3, 58, 18), "ABSOLUTE NODES:  0");
    EXPECT_EQ(field_attr(first, 0), 0x3F);
    EXPECT_EQ(field_attr(first, 1), 0x3F);

    // Entry 1 tagged, entry 2 tagged absolute, the bag of 123/456 marked.
    const std::vector<std::string> text = {
        "                                                                                ",
        "  ╔══════════════════════════════════════════════════════════════════════════╗  ",
        "  ║                                                         TAGGED NODES:  2 ║  ",
        "  ║                              Rushpoll 1.43.5 ß        ABSOLUTE NODES:  1 ║  ",
        "  ║                                                                          ║  ",
        "  ║      Bag Net/Node  Modifiers  Pri  Bag Net/Node  Modifiers  Pri          ║  ",
        "  ║      ══► 123/456 /M           -2          /                 -1           ║  ",
        "  ║          200/010              -3█         /                 -1█          ║  ",
        "  ║             /                 -1█         /                 -1█          ║  ",
        "  ║           12/034              -1█         /                 -1█          ║  ",
        "  ║             /                 -1█         /                 -1█          ║  ",
        "  ║             /                 -1█         /                 -1█          ║  ",
        "  ║             /                 -1█         /                 -1█          ║  ",
        "  ║             /                 -1█         /                 -1█          ║  ",
        "  ║             /                 -1█         /                 -1█          ║  ",
        "  ║             /                 -1█         /                 -1█          ║  ",
        "  ║              ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀          ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀          ║  ",
        "  ║                   Current Config: 1  Nodes 1-20 of 40                    ║  ",
        "  ║              ALT-1  to  ALT-9   Load Configurations 1 - 9                ║  ",
        "  ║                                                                          ║  ",
        "  ║F1 Help  F2 Edit Config  ◄┘ Tag Node  TAB Horz Scroll  ↓↑ Cursor  ESC Exit║  ",
        "  ║ ALT A Absolute Tag  ALT D DOS Shell  ALT R Reset Pri's  ALT S Sort List  ║  ",
        "  ║      PGUP/PGDN Node Page View   ALT C E-Z Config   ALT X Abort/Exit      ║  ",
        "  ╚══════════════════════════════════════════════════════════════════════════╝  ",
        "                                                                                ",
    };
    const std::vector<std::string> colours = {
        "                                                                                ",
        "  YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY  ",
        "  Y.........................................................YYYYYYYYYYYYYYYY.Y  ",
        "  Y..............................RRRRCCCCWWWWWWWWW........YYYYYYYYYYYYYYYYYY.Y  ",
        "  Y..........................................................................Y  ",
        "  Y......CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC........Y  ",
        "  Y......YYY.mmmmmmmmmmmmmmmmmmmmmmm...YYY.uuuuuuuuuuuuuuuuuuuuuuu...........Y  ",
        "  Y......YYY.bbbbbbbbbbbbbbbbbbbbbbb...YYY.uuuuuuuuuuuuuuuuuuuuuuu...........Y  ",
        "  Y......YYY.uuuuuuuuuuuuuuuuuuuuuuu...YYY.uuuuuuuuuuuuuuuuuuuuuuu...........Y  ",
        "  Y......YYY.uuuuuuuuuuuuuuuuuuuuuuu...YYY.uuuuuuuuuuuuuuuuuuuuuuu...........Y  ",
        "  Y......YYY.uuuuuuuuuuuuuuuuuuuuuuu...YYY.uuuuuuuuuuuuuuuuuuuuuuu...........Y  ",
        "  Y......YYY.uuuuuuuuuuuuuuuuuuuuuuu...YYY.uuuuuuuuuuuuuuuuuuuuuuu...........Y  ",
        "  Y......YYY.uuuuuuuuuuuuuuuuuuuuuuu...YYY.uuuuuuuuuuuuuuuuuuuuuuu...........Y  ",
        "  Y......YYY.uuuuuuuuuuuuuuuuuuuuuuu...YYY.uuuuuuuuuuuuuuuuuuuuuuu...........Y  ",
        "  Y......YYY.uuuuuuuuuuuuuuuuuuuuuuu...YYY.uuuuuuuuuuuuuuuuuuuuuuu...........Y  ",
        "  Y......YYY.uuuuuuuuuuuuuuuuuuuuuuu...YYY.uuuuuuuuuuuuuuuuuuuuuuu...........Y  ",
        "  Y..........................................................................Y  ",
        "  Y..................WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW...................Y  ",
        "  Y..............CCCCCCCCCCCCCCCC...WWWWWWWWWWWWWWWWWWWWWWWWW................Y  ",
        "  Y..........................................................................Y  ",
        "  YCCCWWWWCCCCCWWWWWWWWWWWCCCCCWWWWWWWWCCCCCCWWWWWWWWWWWCCCCCWWWWWWCCCCC.WWWWY  ",
        "  Y.CCCCCCWWWWWWWWWWWWCCCCCCCCWWWWWWWWWCCCCCCCCWWWWWWWWWWWCCCCCCCCWWWWWWWWW..Y  ",
        "  Y.CCCCCCCCCCCCCCCWWWWWWWWWWWWWWCCCCCCCCCWWWWWWWWWWCCCCCCCCCWWWWWWWWWWCC....Y  ",
        "  YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY  ",
        "                                                                                ",
    };
    EXPECT_EQ(text_art(last_edit(), 0, 24), text);
    EXPECT_EQ(attr_art(last_edit(), NODE_LIST, 0, 24), colours);

    // The question on Esc, as it stands when fully open.
    const std::vector<std::string> box = {
        "╔═══════════════════════════════════════════════╗",
        "║               Rushpoll 1.43.5 ß               ║",
        "║              You Currently Have               ║",
        "║                       2                       ║",
        "║    Node(s) Tagged For OUTBOUND Crash Calls    ║",
        "║       Proceed To Crash All OUTBOUND's?        ║",
        "║                                               ║",
        "║                     [Y/n]                     ║",
        "╚════════╡Press ESC to Continue Editing╞════════╝",
    };
    const std::vector<std::string> box_colours = {
        "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm",
        "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm",
        "mmmmmmmmmmmmmmmyyyyyyyyyyyyyyyyyymmmmmmmmmmmmmmmm",
        "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm",
        "mmmmmyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyymmmmm",
        "mmmmmmmmyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyymmmmmmmmm",
        "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm",
        "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm",
        "mmmmmmmmmmkkkkkkkkkkkkkkkkkkkkkkkkkkkkkmmmmmmmmmm",
    };
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(text_art(steps.back(), 16, 24, 15, 63), box);
    EXPECT_EQ(attr_art(steps.back(), NODE_LIST, 16, 24, 15, 63), box_colours);
    // "n": no run, though the marks stay.
    EXPECT_EQ(VARS.USED[0], 1);
    EXPECT_EQ(VARS.USED[1], 1);
    EXPECT_EQ(VARS.ABSOLUTE[1], 1);
}

TEST_F(NodeList, EscAnswers) {
    struct Case {
        std::vector<uint16_t> keys;
        int result;
        size_t questions;
    };
    const Case cases[] = {
        {{ENTER, ENTER, ESC, KEY_n}, 0, 1},
        {{ENTER, ENTER, ESC, KEY_N}, 0, 1},
        {{ENTER, ENTER, ESC, ENTER}, 2, 1},
        {{ENTER, ENTER, ESC, KEY_Y}, 2, 1},
        // Esc in the question: back to the list, on the same field.
        {{ENTER, ESC, ESC, ENTER, ESC, ENTER}, 2, 2},
        // Nothing tagged: no question.
        {{DOWN, ESC}, 0, 0},
        // Tagged and untagged again.
        {{ENTER, UP, ENTER, ESC}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        std::memset(VARS.USED, 0, sizeof VARS.USED);
        steps.clear();
        for (uint16_t k : c.keys)
            pc_key_push(k);
        EXPECT_EQ(cfg_tag(0), c.result);
        // Each question opens with 25 steps.
        EXPECT_EQ(steps.size(), 25 * c.questions);
        EXPECT_EQ(pc_key_count(), 0);
    }
}

TEST_F(NodeList, EnterAndAltATagging) {
    push({DOWN, DOWN, DOWN, ENTER, // entry 4: a net beginning with a blank
          UP, UP, UP, UP, ALT_A,   // entry 1: tagged and absolute
          UP, ENTER,               // untagged again, absolute mark too
          ENTER,                   // entry 2 tagged
          UP, ALT_A,               // tagged: absolute as well
          UP, ALT_A,               // tagged absolute: only the absolute mark goes
          ESC, ENTER});
    EXPECT_EQ(cfg_tag(0), 1);
    EXPECT_EQ(edited_ids(), (std::vector<int>{0, 1, 2, 3, 4, 3, 2, 1, 0, 1, 0, 1, 2, 1, 2, 1, 2}));
    auto counters = [&](int n) {
        return glyphs(at_edit(n), 2, 60, 16) + "|" + glyphs(at_edit(n), 3, 58, 18);
    };
    // The blank net neither tags nor untags; the cursor still moves on.
    EXPECT_EQ(VARS.USED[3], 0);
    EXPECT_EQ(counters(4), "TAGGED NODES:  0|ABSOLUTE NODES:  0");
    EXPECT_EQ(field_attr(at_edit(4), 3), 0x3F);
    // Alt-A on an untagged node: both counters rise.
    EXPECT_EQ(counters(9), "TAGGED NODES:  1|ABSOLUTE NODES:  1");
    EXPECT_EQ(field_attr(at_edit(9), 0), 0x6F);
    // Enter again: untagged, the absolute mark gone.
    EXPECT_EQ(counters(11), "TAGGED NODES:  0|ABSOLUTE NODES:  0");
    EXPECT_EQ(field_attr(at_edit(11), 0), 0x3F);
    EXPECT_EQ(field_attr(at_edit(12), 1), 0x5F);
    EXPECT_EQ(counters(14), "TAGGED NODES:  1|ABSOLUTE NODES:  1");
    EXPECT_EQ(field_attr(at_edit(14), 1), 0x6F);
    EXPECT_EQ(counters(16), "TAGGED NODES:  1|ABSOLUTE NODES:  0");
    EXPECT_EQ(field_attr(at_edit(16), 1), 0x5F);
    EXPECT_EQ(VARS.USED[0], 0);
    EXPECT_EQ(VARS.ABSOLUTE[0], 0);
    EXPECT_EQ(VARS.USED[1], 1);
    EXPECT_EQ(VARS.ABSOLUTE[1], 0);
}

TEST_F(NodeList, CursorKeys) {
    push({DOWN, DOWN, DOWN, TAB, TAB, UP, UP, UP, UP, DOWN, TAB, TAB, ESC});
    EXPECT_EQ(cfg_tag(0), 0);
    EXPECT_EQ(edited_ids(), (std::vector<int>{0, 1, 2, 3, 13, 3, 2, 1, 0, 19, 0, 10, 0}));
}

TEST_F(NodeList, PagesKeepEditsAndMarks) {
    type("777");    // the net of entry 1
    push({ENTER,    // tagged
          PGDN, UP, // page 2, field 0
          ENTER,    // entry 21 tagged
          PGDN,     // both keys switch
          PGUP, ESC, ENTER});
    EXPECT_EQ(cfg_tag(0), 2);
    ASSERT_EQ(edits.size(), 7u);
    const std::string page1 = " Current Config: 1  Nodes 1-20 of 40 ";
    const std::string page2 = " Current Config: 1  Nodes 21-40 of 40 ";
    EXPECT_EQ(glyphs(at_edit(0), 17, 21, 37), page1);
    // After the first switch: entries 21 to 40, untagged.
    EXPECT_EQ(glyphs(at_edit(2), 17, 21, 38), page2);
    EXPECT_EQ(field_text(at_edit(2), 0), "300/030              -4");
    EXPECT_EQ(field_attr(at_edit(2), 0), 0x3F);
    EXPECT_EQ(field_text(at_edit(2), 10), "   /                 -1");
    // Back on page 1: the edit kept, the tag shown.
    EXPECT_EQ(glyphs(at_edit(5), 17, 21, 38), page1 + " ");
    EXPECT_EQ(field_text(at_edit(5), 0), "777/456 /M           -2");
    EXPECT_EQ(field_attr(at_edit(5), 0), 0x5F);
    EXPECT_EQ(field_attr(at_edit(5), 1), 0x3F);
    EXPECT_EQ(field_attr(at_edit(6), 0), 0x5F);
    EXPECT_EQ(entry(0), "777456/M           2");
    EXPECT_EQ(VARS.USED[20], 1);
    EXPECT_EQ(PAGE, 20); // kept between calls
}

TEST_F(NodeList, LoadingAnotherConfigurationSavesTheOneLeft) {
    CRASH_CFG first = CONFIG;
    node(0, "555555", "/FIVE        ", '5');
    writecfg(5);
    CONFIG = first;
    type("9");   // an edit of configuration 1
    push({ENTER, // and a tag
          alt_digit(5), ESC});
    EXPECT_EQ(cfg_tag(0), 0); // the tags went with the load: no question
    EXPECT_EQ(CNF_NUM, 5);
    for (int k = 0; k < 40; ++k) {
        EXPECT_EQ(VARS.USED[k], 0);
        EXPECT_EQ(VARS.ABSOLUTE[k], 0);
    }
    const SCREEN_IMAGE &loaded = last_edit();
    EXPECT_EQ(glyphs(loaded, 17, 21, 37), " Current Config: 5  Nodes 1-20 of 40 ");
    EXPECT_EQ(glyphs(loaded, 2, 60, 16), "TAGGED NODES:  0");
    EXPECT_EQ(field_text(loaded, 0), "555/555 /FIVE        -5");
    EXPECT_EQ(field_attr(loaded, 0), 0x3F);
    // Configuration 1 on file with its edit.
    const std::string file = read_file(gt("KORVALE/RUSHPOLL.CNF"));
    ASSERT_GE(file.size(), 9 * sizeof(CRASH_CFG));
    EXPECT_EQ(file.substr(offsetof(CRASH_CFG, NODE), 20), "923456/M           2");
    EXPECT_EQ(file.substr(4 * sizeof(CRASH_CFG) + offsetof(CRASH_CFG, NODE), 20),
              "555555/FIVE        5");
}

TEST_F(NodeList, ResetPrioritiesOnBothPages) {
    push({PGDN, ALT_R, ESC});
    EXPECT_EQ(cfg_tag(0), 0);
    for (int k = 0; k < 40; ++k)
        EXPECT_EQ(CONFIG.NODE[k].priority, '1') << k;
    EXPECT_EQ(field_text(last_edit(), 0), "300/030              -1");
    EXPECT_EQ(entry(0), "123456/M           1");
}

TEST_F(NodeList, SortMenu) {
    node(2, "050010", "             ", '9');
    node(0, "123456", "/M           ", '4');
    node(20, "300030", "             ", '2');
    const std::vector<std::string> menu = {
        "╔══════════════════════════════════════╗", "║                                      ║",
        "║         Do You Wish To Sort          ║", "║                                      ║",
        "║ 1. By Net/Nodes In Descending Order  ║", "║ 2. By Net/Nodes In Ascending Order   ║",
        "║ 3. By Priority In Descending Order   ║", "║ 4. By Priority In Ascending Order    ║",
        "║                                      ║", "╚══════════════════════════════════════╝",
    };
    const std::vector<std::string> menu_colours = {
        "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB", "BmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmB",
        "BmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmB", "BmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmB",
        "BmyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyymmB", "BmyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyymmB",
        "BmyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyymmB", "BmyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyymmB",
        "BmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmB", "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB",
    };
    const CRASH_CFG before = CONFIG;
    struct Case {
        uint16_t key;
        const char *order; // net/node of the first four entries
    };
    const Case cases[] = {
        {0x0231, "300030200010123456050010"}, {0x4F31, "300030200010123456050010"},
        {0x0332, "050010123456200010300030"}, {0x5000, "050010123456200010300030"},
        {0x0433, "050010123456200010300030"}, {0x5100, "050010123456200010300030"},
        {0x0534, "300030200010123456050010"}, {0x4B00, "300030200010123456050010"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.key);
        CONFIG = before;
        PAGE = 0;
        std::memset(VARS.USED, 0, sizeof VARS.USED);
        edits.clear();
        steps.clear();
        // A tag first; Esc, other keys and digits out of range do nothing.
        push({ENTER, ALT_S, ESC, key('x'), key('5'), ENTER, c.key, ESC});
        EXPECT_EQ(cfg_tag(0), 0); // the sort cleared the tag: no question
        std::string order;
        for (int k = 0; k < 4; ++k)
            order += std::string(CONFIG.NODE[k].net, 6);
        EXPECT_EQ(order, c.order);
        ASSERT_EQ(steps.size(), 20u);
        EXPECT_EQ(text_art(steps.back(), 6, 15, 20, 59), menu);
        EXPECT_EQ(attr_art(steps.back(), {{'B', 0x5B}, {'m', 0x5F}, {'y', 0x5E}}, 6, 15, 20, 59),
                  menu_colours);
        // The fields show the new order; the counters are back at 0.
        const std::string first =
            std::string(CONFIG.NODE[0].net, 3) + "/" + std::string(CONFIG.NODE[0].node, 3);
        EXPECT_EQ(field_text(last_edit(), 0).substr(0, 7), first);
        EXPECT_EQ(field_attr(last_edit(), 0), 0x3F);
        EXPECT_EQ(glyphs(last_edit(), 2, 60, 16), "TAGGED NODES:  0");
        EXPECT_EQ(VARS.USED[0], 0);
    }
    // Order 4 (priority ascending): empty entries last, with priority 1.
    EXPECT_EQ(entry(39), empty_entry());
}

std::vector<std::string> ez_box(const char *r3, const char *r4, const char *r5, const char *r6,
                                const char *r7) {
    std::vector<std::string> box = {"╔══════════════════════════════════════╗"};
    for (const char *line : {"", "", r3, r4, r5, r6, r7, ""}) {
        const size_t n = std::strlen(line);
        const size_t left = (40 - n) / 2 - 1;
        box.push_back("║" + std::string(left, ' ') + line + std::string(38 - left - n, ' ') + "║");
    }
    box.push_back("╚══════════════════════════════════════╝");
    return box;
}

TEST_F(NodeList, EzConfigErrorsKeepTheList) {
    struct Case {
        const char *routing; // null: no routing file
        std::vector<std::string> box;
        int white_row; // the row of the file name
    };
    const Case cases[] = {
        {nullptr,
         ez_box("An Error Has Occured Reading", "ROUTING.BBS ", "Please Recheck Your Configuration",
                "To Verify This File Exists", ""),
         4},
        {"ROUTING INSTRUCTIONS\n bag consolidation\nBAG CONSOLIDATIO\n",
         ez_box("Unable To Locate The", "BAG CONSOLIDATION Section In", "ROUTING.BBS ",
                "This Section Must Be Present To", "Preform EZ Configuration"),
         5},
    };
    const CRASH_CFG before = CONFIG;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.white_row);
        CONFIG = before;
        std::memset(VARS.USED, 0, sizeof VARS.USED);
        PAGE = 0;
        edits.clear();
        steps.clear();
        std::filesystem::remove(gt("ROUTING.BBS"));
        if (c.routing) write_file(gt("ROUTING.BBS"), c.routing);
        // On the second page, so the first one is not in the fields.
        push({ENTER, PGDN, ALT_C, F2 /* any key closes the box */, PGUP, ESC, ENTER});
        EXPECT_EQ(cfg_tag(0), 1);
        ASSERT_EQ(steps.size(), 45u); // the box, then the question
        const SCREEN_IMAGE &box = steps[19];
        EXPECT_EQ(text_art(box, 6, 15, 20, 59), c.box);
        for (int row = 1; row <= 8; ++row) {
            const int want = row == c.white_row ? 0x4F : 0x4E;
            const std::string text = glyphs(box, 6 + row, 21, 38);
            const size_t first = text.find_first_not_of(' ');
            if (first == std::string::npos) continue;
            EXPECT_EQ(attr(box, 21 + static_cast<int>(first), 6 + row), want) << row;
        }
        EXPECT_EQ(attr(box, 20, 6), 0x4F); // the border
        // The box closed over the list; the first page came back whole.
        EXPECT_EQ(at_edit(3).size(), at_edit(2).size());
        EXPECT_EQ(field_text(at_edit(3), 0), "300/030              -4");
        EXPECT_EQ(field_text(last_edit(), 0), "123/456 /M           -2");
        EXPECT_EQ(field_attr(last_edit(), 0), 0x5F);
        EXPECT_EQ(entry(0), "123456/M           2");
        EXPECT_EQ(entry(1), "200010             3");
    }
}

TEST_F(NodeList, EzConfigFillsTheFirstPage) {
    struct Case {
        const char *routing;
        std::vector<std::string> nets;
    };
    const Case cases[] = {
        // Five node lines: entries 1 to 5; text after the address ignored.
        {"ROUTING INSTRUCTIONS\nDIAL 001/002\nBAG CONSOLIDATION stays\n001/002 ROUTE 001/*\n"
         "  003/004\n005/006\n007/008\n009/010\nEND OF SECTION\n011/012\n",
         {"001002", "003004", "005006", "007008", "009010"}},
        // Two sections: only the first.
        {"BAG CONSOLIDATION\n111/222\nEND\nBAG CONSOLIDATION\n333/444\nEND\n", {"111222"}},
        // The header and at once the end: no entry made.
        {"BAG CONSOLIDATION\nEND\n", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.routing);
        reset_globals();
        VARS.GTP = dir / "GT/";
        node(0, "123456", "/M           ", '2');
        node(25, "300030", "/K           ", '4');
        PAGE = 0;
        edits.clear();
        write_file(gt("ROUTING.BBS"), c.routing);
        push({ENTER, ALT_C, ESC, KEY_n});
        EXPECT_EQ(cfg_tag(0), 0);
        for (int k = 0; k < 20; ++k) {
            const std::string want =
                k < static_cast<int>(c.nets.size())
                    ? c.nets[static_cast<size_t>(k)] + std::string(13, ' ') + "1"
                    : empty_entry();
            EXPECT_EQ(entry(k), want) << k;
        }
        EXPECT_EQ(entry(25), "300030/K           4");
        EXPECT_EQ(VARS.USED[0], 1); // the marks stay
        if (!c.nets.empty()) {
            EXPECT_EQ(field_text(last_edit(), 0).substr(0, 7),
                      c.nets[0].substr(0, 3) + "/" + c.nets[0].substr(3));
        }
        EXPECT_EQ(field_text(last_edit(), 1).substr(0, 7),
                  c.nets.size() > 1 ? "003/004" : "   /   ");
    }
}

// E-Z configuration from the second page: what was typed there stays.
TEST_F(NodeList, EzConfigKeepsTheEditsOfThePageShown) {
    write_file(gt("ROUTING.BBS"), "BAG CONSOLIDATION\n111/222\nEND\n");
    push({PGDN});
    type("777"); // the net of entry 21
    push({ALT_C, ESC});
    EXPECT_EQ(cfg_tag(0), 0);
    EXPECT_EQ(field_text(last_edit(), 0), "777/030              -4");
    EXPECT_EQ(entry(20), "777030             4");
    EXPECT_EQ(entry(0), "111222             1");
}

TEST_F(NodeList, HelpFromANodeField) {
    on_edit = [this](FIELD *) {
        if (edits.size() == 1) pc_key_push(F1);
        if (edits.size() == 2) pc_key_push(ESC);
    };
    EXPECT_EQ(cfg_tag(0), 0);
    ASSERT_EQ(edits.size(), 2u);
    // The upper half: rows 4 to 13, page 1 of 2 first.
    ASSERT_EQ(steps.size(), 21u);
    const SCREEN_IMAGE &help = steps.back();
    EXPECT_EQ(glyphs(help, 4, 20, 40), "╔╡Page 1 of 2╞═════════════════════════╗");
    EXPECT_EQ(glyphs(help, 5, 20, 40), "║   Edit or Tag Any Of The Available   ║");
    EXPECT_EQ(glyphs(help, 12, 20, 40), "║   Are TAGGED For Outbound Calling    ║");
    EXPECT_EQ(glyphs(help, 13, 20, 40), "╚══════════════════════════════════════╝");
    EXPECT_EQ(attr(help, 21, 5), 0x4E);
    EXPECT_EQ(glyphs(help, 14, 13, 23), glyphs(at_edit(0), 14, 13, 23)); // below the box
    // The same field again, the screen as it was.
    EXPECT_EQ(edits[1].id, 0);
    EXPECT_EQ(at_edit(1), at_edit(0));
}

TEST_F(NodeList, ShellWithMarkedPrompt) {
    const std::string script = dir / "shell.sh";
    write_file(script, "#!/bin/sh\necho \"$PROMPT\" > " + (dir / "prompt.txt") + "\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    dos_putenv("COMSPEC=" + script);
    dos_putenv("PROMPT=$p$g");
    push({ALT_D, ESC});
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(cfg_tag(0), 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    dos_putenv("COMSPEC=");
    EXPECT_EQ(read_file(dir / "prompt.txt"), "$p$g[RP] \n");
    EXPECT_STREQ(dos_getenv("PROMPT"), "$p$g");
    EXPECT_NE(out.find("Type EXIT To Return To Rushpoll"), std::string::npos);
    // Back on a redrawn list, on the same field.
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[1].id, 0);
    EXPECT_EQ(at_edit(1), at_edit(0));
}

// The bag mark of field i as the screen shows it.
std::string bag_mark(const SCREEN_IMAGE &s, int i) {
    return chars(s, 6 + i % 10, i < 10 ? 9 : 39, 3);
}

// A busy outbound: the marks of both pages are what one search per entry
// finds, a page's bags come from one read, and a key that changes nothing
// on the disk reads nothing.
TEST_F(NodeList, BagMarksOfABusyOutbound) {
    char net[4], nd[4];
    const auto address = [&](int k) {
        std::snprintf(net, sizeof net, "1%02d", k);
        std::snprintf(nd, sizeof nd, "2%02d", k);
        return std::string(net) + nd;
    };
    for (int i = 0; i < 300; ++i)
        bag("G0" + std::to_string(100 + i) + "777." + std::to_string(100 + i % 40));
    for (int k = 0; k < 40; ++k) {
        node(k, address(k).c_str());
        const std::string node_net = std::string(nd) + "." + net;
        switch (k % 6) {
        case 0: bag("G0ABC" + node_net); break;
        case 1: bag("b0abc" + node_net); break;
        case 2: std::filesystem::create_directories(dir / ("MAILOUT/G0DIR" + node_net)); break;
        case 3: bag("G0ABC" + std::string(net) + "." + nd); break; // net and node swapped
        case 4: // twins in case, only one of them a file
            std::filesystem::create_directories(dir / ("MAILOUT/B0QQQ" + node_net));
            bag("b0qqq" + node_net);
            break;
        default: break;
        }
    }
    node(7, " 12034"); // no node: never looked up
    int16_t want[40];
    for (int k = 0; k < 40; ++k)
        want[k] =
            static_cast<int16_t>(k == 7 ? 0 : bag_waiting(CONFIG.NODE[k].net, CONFIG.NODE[k].node));
    struct SEEN {
        int page;
        int16_t marks[NODE_FIELDS];
        long reads;
    };
    std::vector<SEEN> seen;
    on_edit = [&](FIELD *) {
        SEEN s{PAGE, {}, dos_dir_reads_()};
        std::memcpy(s.marks, BAGAVAIL, sizeof s.marks);
        seen.push_back(s);
    };
    push({DOWN, DOWN, PGDN, DOWN, TAB, PGUP, DOWN, ESC});
    EXPECT_EQ(cfg_tag(0), 0);
    ASSERT_EQ(seen.size(), 8u);
    for (size_t e = 0; e < seen.size(); ++e) {
        const int page = seen[e].page;
        EXPECT_EQ(page, e >= 3 && e < 6 ? 20 : 0) << e;
        for (int i = 0; i < NODE_FIELDS; ++i) {
            EXPECT_EQ(seen[e].marks[i], want[page + i]) << "edit " << e << " entry " << page + i;
            EXPECT_EQ(bag_mark(at_edit(static_cast<int>(e)), i),
                      want[page + i] ? "\xCD\xCD\x10" : "   ")
                << "edit " << e << " entry " << page + i;
        }
        // A fill reads at most once; the other keys read nothing.
        if (e > 0) {
            EXPECT_LE(seen[e].reads - seen[e - 1].reads, e == 3 || e == 6 ? 1 : 0) << e;
        }
    }
    EXPECT_EQ(std::count(want, want + 40, 1), 19);
}

// A plain start reads a large outbound ahead, beside the rest of the start:
// the first fill takes that read, and the marks are what one search per
// entry finds.
TEST_F(NodeList, BagMarksOfAnOutboundReadAhead) {
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0 || CPU_COUNT(&cpus) < 2)
        GTEST_SKIP() << "one processor: nothing is read ahead";
    for (int i = 0; i < 1200; ++i)
        bag("G0" + std::to_string(100 + i % 900) + std::to_string(100 + i / 900) + ".777");
    bag("G0ABC456.123");
    bag("b0xyz010.200");
    writecfg(255);
    const long reads = dos_dir_reads_();
    dos_putenv("GTPATH=" + VARS.GTP);
    bag_marks_ahead();
    dos_putenv("GTPATH=");
    for (int i = 0; i < 500 && dos_dir_reads_() == reads; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(dos_dir_reads_(), reads + 1) << "no read ahead";
    std::vector<long> seen;
    on_edit = [&](FIELD *) { seen.push_back(dos_dir_reads_()); };
    push({ESC});
    EXPECT_EQ(cfg_tag(0), 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], reads + 1);
    for (int i = 0; i < NODE_FIELDS; ++i) {
        const bool waits =
            CONFIG.NODE[i].net[0] != ' ' && bag_waiting(CONFIG.NODE[i].net, CONFIG.NODE[i].node);
        EXPECT_EQ(bag_mark(at_edit(0), i), waits ? "\xCD\xCD\x10" : "   ") << i;
    }
    EXPECT_EQ(bag_mark(at_edit(0), 0), "\xCD\xCD\x10");
    EXPECT_EQ(bag_mark(at_edit(0), 1), "\xCD\xCD\x10");
}

// What a shell or another program puts in the outbound is marked once the
// shell has ended, and at the next fill of the page.
TEST_F(NodeList, BagsMadeMeanwhileAreMarked) {
    const std::string script = dir / "shell.sh";
    write_file(script, "#!/bin/sh\n: > " + (dir / "MAILOUT/G0ABC456.123") + "\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    dos_putenv("COMSPEC=" + script);
    on_edit = [&](FIELD *) {
        if (edits.size() == 3) bag("b0abc030.300"); // for 300/030, on the other page
    };
    push({ALT_D, DOWN, PGDN, ESC});
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(cfg_tag(0), 0);
    ::testing::internal::GetCapturedStdout();
    dos_putenv("COMSPEC=");
    ASSERT_EQ(edits.size(), 4u);
    EXPECT_EQ(bag_mark(at_edit(1), 0), "   ");
    // The mark of the field edited after the shell, once that edit is over.
    EXPECT_EQ(bag_mark(at_edit(2), 0), "\xCD\xCD\x10");
    EXPECT_EQ(bag_mark(at_edit(3), 0), "\xCD\xCD\x10");
}

TEST_F(NodeList, AltXEndsWithoutSaving) {
    const std::string before = read_file(gt("KORVALE/RUSHPOLL.CNF"));
    EXPECT_EXIT(
        {
            type("999");
            push({ENTER, ALT_X});
            cfg_tag(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_file(gt("KORVALE/RUSHPOLL.CNF")), before);
}

TEST_F(NodeList, LeavingGivesBackABlankScreen) {
    push({ENTER, ESC, ENTER});
    EXPECT_EQ(cfg_tag(0), 1);
    EXPECT_EQ(vs1, nullptr);
    EXPECT_EQ(vs2, nullptr);
    for (int i = 0; i < NODE_FIELDS; ++i)
        EXPECT_EQ(*af[i], nullptr);
    EXPECT_EQ(w1->priority, 0);
    // The run's messages open and close over a blank screen.
    ::testing::internal::CaptureStdout();
    info_window(5);
    ::testing::internal::GetCapturedStdout();
    const SCREEN_IMAGE after = screen_now();
    for (int i = 0; i < 80 * 25; ++i)
        ASSERT_EQ(after[static_cast<size_t>(i)] & 0xFF, ' ') << i;
}

TEST(EditorNeedsATerminal, OneLineAndExitSix) {
    EXPECT_FALSE(editor_available());
    EXPECT_EXIT(editor_unavailable(), ::testing::ExitedWithCode(6),
                "^Rushpoll needs a terminal for the editor; give node arguments or /NC to run "
                "unattended\n$");
}

} // namespace
