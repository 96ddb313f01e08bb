/*
 * Checks the help pages by looking at the text screen while help1 waits for a key. A host
 * installed for key input runs the test's next look at each blocking wait and then types F1, so
 * control passes from help1 to the check and back, page by page. The looks and the count of waits
 * are globals, which the fixture sets before the host goes in. Once the box is closed, the whole
 * screen can be compared with a picture taken before it opened.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "messages/help.h"
#include "messages/messages.h"
#include "pc/machine/bios.h"
#include "pc/machine/clock.h"
#include "pc/machine/host.h"
#include "pc/machine/memory.h"
#include "support/window_reset.h"
#include "window/field.h"
#include "window/video.h"
#include "window/vscreen.h"
#include "window/window.h"

namespace {

// A cell is two bytes, character low and colour high, 80 cells to a row: column 20 of row 4 lies
// at 2 * (4 * 80 + 20) = 680.
uint16_t cell(int col, int row) {
    return get_cell(MK_FP(0xB800, 2 * (row * 80 + col)));
}
std::string text(int col, int row, int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char>(cell(col + i, row) & 0xFF);
    return s;
}
int attr(int col, int row) {
    return cell(col, row) >> 8;
}

using Screen = std::vector<uint16_t>;
Screen snapshot() {
    Screen s(80 * 25);
    for (int i = 0; i < 80 * 25; ++i)
        s[i] = cell(i % 80, i / 80);
    return s;
}

// Each wait for a key takes a look at the screen, then types a key.
std::vector<std::function<void()>> *looks;
// Goes on counting when the looks have run out, so a page too many shows as a wrong count.
size_t waits;
void on_wait() {
    if (waits < looks->size()) (*looks)[waits]();
    ++waits;
    pc_key_push(0x3B00); // F1: any key turns a page
}

// A host that looks at the screen of each key read and types the next key;
// key tests find nothing.
bool wait_key(int timeout_ms) {
    // A timeout of zero or more is a key test and finds none; a negative one waits, and true tells
    // the caller that a key is now queued.
    if (timeout_ms >= 0) return false;
    on_wait();
    return true;
}
const PcHost looking_host = {nullptr, nullptr, wait_key, nullptr, nullptr};

class Help : public ::testing::Test {
  protected:
    FIELD field{};
    Screen before;
    std::vector<std::function<void()>> steps;
    void SetUp() override {
        reset_window_library({&w8});
        pc_machine_init(PcAdapter::vga);
        pc_clock_virtual({2026, 12, 20, 11, 0, 0, 0});
        init_video();
        // Something to restore: a screen of dotted cells.
        for (int i = 0; i < 80 * 25; ++i)
            put_cell(MK_FP(0xB800, 2 * i), 0x17FA);
        create_window(&w8, 40, 10);
        // The cursor has to be on, or the test that an open box hides it would prove nothing.
        curs(1);
        before = snapshot();
        looks = &steps;
        waits = 0;
        // Goes in last, when looks points to this test's steps: the callback is a plain function
        // and reaches them through that global.
        pc_host_install(&looking_host);
    }
    void TearDown() override {
        // Taken out first, because the steps that looks points to die with the fixture.
        pc_host_install(nullptr);
        reset_window_library({&w8});
        pc_key_clear();
        pc_clock_real();
    }
    int show(int id) {
        field.id = id;
        // If this key answered the first page, waits would come out one short.
        pc_key_push(0x1C0D); // typed before the box opened: thrown away
        return help1(&field, nullptr);
    }
    // An odd remainder goes to the right: 31 characters leave 9, so 4 blanks come first and the
    // text starts at column 24. Trailing blanks count too: a line of 28 characters and one blank
    // starts at column 25, without the blank at 26. The colour is checked at the first character.
    void expect_centred(int row, const char *line, int a) {
        int len = static_cast<int>(std::strlen(line));
        int col = 20 + (40 - len) / 2;
        EXPECT_EQ(text(col, row, len), line) << "row " << row;
        EXPECT_EQ(attr(col, row), a) << line;
    }
    // The label sits in the top border: 11 characters in columns 22 to 32, black on red, between
    // joining pieces at 21 and 33 in the border's white on red.
    void expect_label(int top, const char *page) {
        EXPECT_EQ(cell(20, top), 0x4FC9);
        EXPECT_EQ(cell(21, top), 0x4FB5);
        EXPECT_EQ(text(22, top, 11), page);
        EXPECT_EQ(attr(22, top), 0x40);
        EXPECT_EQ(attr(32, top), 0x40);
        EXPECT_EQ(cell(33, top), 0x4FC6);
        EXPECT_EQ(cell(34, top), 0x4FCD); // the border line goes on
        EXPECT_EQ(cell(59, top), 0x4FBB);
        EXPECT_EQ(cell(20, top + 9), 0x4FC8);
    }
};

TEST_F(Help, NodeFieldsTwoPagesOverTheUpperHalf) {
    steps.push_back([&] {
        expect_label(4, "Page 1 of 2");
        expect_centred(5, "Edit or Tag Any Of The Available", 0x4E);
        expect_centred(8, "Available In This Field. Press ENTER", 0x4E);
        EXPECT_EQ(text(22, 11, 18), "Nodes Highlighted ");
        EXPECT_EQ(attr(22, 11), 0x4E);
        EXPECT_EQ(text(40, 11, 7), "MAGENTA");
        EXPECT_EQ(attr(40, 11), 0x5F);
        EXPECT_EQ(text(48, 11, 2), "or");
        EXPECT_EQ(text(51, 11, 7), " BROWN ");
        EXPECT_EQ(attr(51, 11), 0x6F);
        expect_centred(12, "Are TAGGED For Outbound Calling", 0x4E);
        EXPECT_EQ(cell(21, 5), 0x4E20); // interior blank, yellow on red
        EXPECT_EQ(cell(19, 5), 0x17FA); // outside untouched
    });
    steps.push_back([&] {
        expect_label(4, "Page 2 of 2");
        expect_centred(5, "Any Nodes That Are ABSOLUTE Tagged", 0x4E);
        expect_centred(12, "Multiple Calls To Some Net/Node's", 0x4E);
        expect_centred(11, "Received. ABSOLUTE Tagging May Force", 0x4E);
        EXPECT_EQ(attr(40, 11), 0x4E); // page 1's magenta piece is gone
    });
    EXPECT_EQ(show(7), 0);
    EXPECT_EQ(waits, 2u);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Help, SettingsPagesOverTheLowerHalf) {
    // row counts from the box's top border on screen row 13, so row 8 is screen row 21.
    struct Case {
        int id;
        int row;
        const char *line;
        int a;
    };
    for (const Case &c :
         {Case{23, 1, "This Field Is The Name Of Your", 0x4E},
          Case{24, 8, "When Running Netmail", 0x4E}, Case{25, 5, "COM or EXE", 0x4F},
          Case{25, 3, "To Transfer Mail.  The Valid ", 0x4E}, Case{26, 4, "Y  or  N", 0x4F},
          Case{27, 6, "With Each Outbound Node.  You ", 0x4E},
          Case{28, 6, "Rotation. This Effectively Adds a /L", 0x4E},
          Case{29, 3, "Enter The Full Name And Extension", 0x4E},
          Case{30, 4, "Giving Up.  The Start And Stop", 0x4E},
          Case{31, 2, "RushPoll Can Reset All Nodes To", 0x4E}, Case{32, 5, "Option #1", 0x4F},
          Case{33, 8, "Any Mail Bags You Might Receive", 0x4E},
          Case{34, 4, "P&M Software To Distribute Messages.", 0x4E},
          Case{22, 2, "Help Is Not Currently", 0x4E}, Case{99, 6, "Came With The Program", 0x4E}}) {
        steps.clear();
        waits = 0;
        // c is caught by reference, which holds because show runs the look within the same turn of
        // the loop. Id 32 has a second page, but no second look: that wait is just counted.
        steps.push_back([&] {
            EXPECT_EQ(text(22, 13, 11), c.id == 32 ? "Page 1 of 2" : "Page 1 of 1") << c.id;
            expect_centred(13 + c.row, c.line, c.a);
        });
        show(c.id);
        EXPECT_EQ(waits, c.id == 32 ? 2u : 1u) << c.id;
        EXPECT_EQ(snapshot(), before) << c.id;
    }
}

TEST_F(Help, TimeSliceSecondPageAndEmptyRows) {
    // Row 4 of the first page has no text: blank interior, yellow on red.
    steps.push_back([&] {
        EXPECT_EQ(text(21, 17, 38), std::string(38, ' '));
        EXPECT_EQ(attr(21, 17), 0x4E);
        EXPECT_EQ(attr(58, 17), 0x4E);
    });
    steps.push_back([&] {
        expect_label(13, "Page 2 of 2");
        expect_centred(14, "Option #2", 0x4F);
        expect_centred(17, "Option #3", 0x4F);
        expect_centred(21, "Until The Configured Time Expires.", 0x4E);
    });
    show(32);
    EXPECT_EQ(waits, 2u);
}

TEST_F(Help, HidesTheCursorWhileOpen) {
    int shape = get_cursor_size();
    steps.push_back([&] { EXPECT_EQ(video.cursor_shape, 0); });
    show(24);
    EXPECT_EQ(get_cursor_size(), shape);
}

} // namespace
