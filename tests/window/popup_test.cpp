// Popup menus: building the window, the select bar, keys and hot
// characters, menus in virtual screens, and the settings calls.
#include <string>
#include <vector>

#include "fields_screen.h"
#include "window/popup.h"

using namespace fields_test;

// The nothrow allocations can be made to fail (alloc_fault.cpp).
namespace win_test {
void fail_allocations_from(int n);
void allow_allocations();
} // namespace win_test

namespace {

// The program's time-slice option menu.
struct ProgramMenu {
    COLORS c3{15, 3, 15, 15, 3, 12, 0};
    BORDER b3{0, 3, 'd', 'd'};
    MENU_KEYS k1{0,     0,      0,      0,      0,      0,      0,      0, 0,
                 exits, 0x4B00, 0x4D00, 0x4700, 0x4F00, 0x7400, 0x7300, 0};
    const MENU_TEXT pop1[4] = {"1. Split Configured Time Among Priorities",
                               "2. Give Configured Time To Each Priority",
                               "3. No Division, Call Until Time Expires", nullptr};
    const int hchars[4] = {0, 0, 0, -1};
    POPUP popstruct1{&c3, &b3,  nullptr, &k1, 15,    3, 3, " Time Slice Option ",
                     ' ', pop1, 0,       0,   hchars};
};

// A menu with colours that tell items, hot characters and the bar apart.
struct ColourMenu {
    COLORS c{7, 1, 14, 0, 7, 0, 0};
    const int quit[2] = {ESC, 0};
    MENU_KEYS k{HOME, END, UP, DOWN, ENTER, PGUP, PGDN, 0x3F00, 0x4000, quit, 0, 0, 0, 0, 0, 0, 0};
    std::vector<std::string> names;
    std::vector<MENU_TEXT> text;
    std::vector<int> hot;
    POPUP menu{};
    explicit ColourMenu(std::vector<std::string> items, bool with_hot = true) : names(items) {
        for (auto &n : names)
            text.push_back(n.c_str());
        text.push_back(nullptr);
        hot.assign(names.size() + 1, 0);
        hot.back() = -1;
        menu = POPUP{&c,
                     nullptr,
                     nullptr,
                     &k,
                     15,
                     1,
                     0,
                     nullptr,
                     ' ',
                     text.data(),
                     0,
                     0,
                     with_hot ? hot.data() : nullptr};
    }
};

struct Popup : Screen {
    WINDOW *w = nullptr;
    VSCREEN *vs = nullptr;
    void SetUp() override {
        Screen::SetUp();
        ERROR_KEY = 0;
        p_user_popup1 = p_user_popup2 = nullptr;
    }
    void TearDown() override {
        free_window_memory(&w);
        free_virtual_screen_memory(&vs);
        p_user_popup1 = p_user_popup2 = nullptr;
        Screen::TearDown();
    }
};

TEST_F(Popup, ProgramMenuWindow) {
    ProgramMenu m;
    ASSERT_EQ(create_popup_menu(&w, &m.popstruct1, nullptr, 0, 0), 0);
    EXPECT_EQ(w->width, 43u);
    EXPECT_EQ(w->height, 5u);
    EXPECT_EQ(m.popstruct1.max_item, 2u);
    EXPECT_EQ(m.popstruct1.nod, 3u);
    EXPECT_EQ(w->cursor_row, 0u);
    EXPECT_EQ(w->priority, 0); // not displayed by its creation
    ASSERT_EQ(display_window(w, 1, 16, 1), 0);

    // Top border line with the title from column 3 of the window.
    EXPECT_EQ(cell(1, 16), 0x30C9);
    EXPECT_EQ(cell(2, 16), 0x30CD);
    EXPECT_EQ(cell(3, 16), 0x30CD);
    EXPECT_EQ(text_at(4, 16, 19), " Time Slice Option ");
    for (int c = 4; c < 23; ++c)
        EXPECT_EQ(attr_at(c, 16), 0x3F) << c;
    EXPECT_EQ(cell(23, 16), 0x30CD);
    EXPECT_EQ(cell(43, 16), 0x30BB);
    // Items at column 1 of the window, rows 1 to 3.
    for (int i = 0; i < 3; ++i) {
        const std::string item = m.pop1[i];
        EXPECT_EQ(cell(1, 17 + i), 0x30BA);
        EXPECT_EQ(text_at(2, 17 + i, 41), item + std::string(41 - item.size(), ' '));
        EXPECT_EQ(attr_at(2, 17 + i), 0x3F);
        EXPECT_EQ(attr_at(42, 17 + i), 0x3F);
        EXPECT_EQ(cell(43, 17 + i), 0x30BA);
    }
    EXPECT_EQ(cell(1, 20), 0x30C8);
    EXPECT_EQ(cell(43, 20), 0x30BC);
}

TEST_F(Popup, ProgramMenuAnswersDigitsAndExitKeys) {
    ProgramMenu m;
    ASSERT_EQ(create_popup_menu(&w, &m.popstruct1, nullptr, 0, 0), 0);
    ASSERT_EQ(display_window(w, 1, 16, 1), 0);

    push({0x0332}); // "2"
    EXPECT_EQ(get_selection(w), 1);
    EXPECT_EQ(w->cursor_row, 1u);
    EXPECT_EQ(lastkey, 0x0332u);
    int c = 0, r = 0;
    get_cursor_position(&c, &r);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(r, 18);

    push({ENTER});
    EXPECT_EQ(get_selection(w), -1);
    EXPECT_EQ(lastkey, 0x1C0Du);
    EXPECT_EQ(w->cursor_row, 1u);

    push({ch('x'), F2}); // "x" is ignored; F2 is an exit key
    EXPECT_EQ(get_selection(w), -1);
    EXPECT_EQ(lastkey, static_cast<unsigned>(F2));
    EXPECT_EQ(w->cursor_row, 1u); // the bar stays for the next time
    EXPECT_EQ(ERROR_KEY, 0);
}

TEST_F(Popup, BarHotCharactersAndWrapping) {
    ColourMenu m({"Alpha", "Beta", "Gamma", "Delta", "Epsilon"});
    ASSERT_EQ(create_popup_menu(&w, &m.menu, nullptr, 0, 0), 0);
    ASSERT_EQ(display_window(w, 10, 3, 1), 0);
    auto check_bar = [&](int bar) {
        for (int row = 0; row < 5; ++row) {
            SCOPED_TRACE(testing::Message() << "bar " << bar << " row " << row);
            if (row == bar) {
                for (int col = 0; col < 7; ++col)
                    EXPECT_EQ(attr_at(10 + col, 3 + row), 0x70);
            } else {
                EXPECT_EQ(attr_at(10, 3 + row), 0x1E); // hot character
                for (int col = 1; col < 7; ++col)
                    EXPECT_EQ(attr_at(10 + col, 3 + row), 0x17);
            }
        }
    };
    EXPECT_EQ(text_at(10, 5, 7), "Gamma  ");
    check_bar(0);

    push({UP, ENTER}); // up on the first item wraps to the last
    EXPECT_EQ(get_selection(w), 4);
    check_bar(4);
    push({DOWN, ENTER}); // down on the last wraps to the first
    EXPECT_EQ(get_selection(w), 0);
    check_bar(0);
    push({END, ENTER});
    EXPECT_EQ(get_selection(w), 4);
    push({HOME, DOWN, ENTER});
    EXPECT_EQ(get_selection(w), 1);

    // Hot characters in either case.
    push({ch('g')});
    EXPECT_EQ(get_selection(w), 2);
    check_bar(2);
    push({ch('D')});
    EXPECT_EQ(get_selection(w), 3);
    push({ch('e')});
    EXPECT_EQ(get_selection(w), 4);
    push({ch('z'), F1, ESC}); // no such hot character, an unset key
    EXPECT_EQ(get_selection(w), -1);
    EXPECT_EQ(w->cursor_row, 4u);
    EXPECT_EQ(ERROR_KEY, 0);
}

TEST_F(Popup, WithoutHotCharactersAnUnknownKeyComesBack) {
    ColourMenu m({"One", "Two"}, false);
    ASSERT_EQ(create_popup_menu(&w, &m.menu, nullptr, 0, 0), 0);
    push({ch('q')});
    EXPECT_EQ(get_selection(w), ch('q'));
    EXPECT_EQ(ERROR_KEY, 1);
    push({DOWN, ENTER});
    EXPECT_EQ(get_selection(w), 1);
    EXPECT_EQ(ERROR_KEY, 1); // never reset by the library
}

TEST_F(Popup, UserRoutinesRunAndTheMenuGoesOn) {
    ColourMenu m({"One", "Two"});
    ASSERT_EQ(create_popup_menu(&w, &m.menu, nullptr, 0, 0), 0);
    static std::vector<int> seen;
    seen.clear();
    p_user_popup1 = [](WINDOW *, int key) {
        seen.push_back(key);
        return 0;
    };
    push({0x3F00, 0x4000, ch('t')}); // F5 with a routine, F6 without
    EXPECT_EQ(get_selection(w), 1);
    EXPECT_EQ(seen, std::vector<int>{0x3F00});
}

TEST_F(Popup, LongListScrollsInAVirtualScreen) {
    std::vector<std::string> items;
    for (int i = 0; i < 20; ++i)
        items.push_back("Item " + std::to_string(i));
    ColourMenu m(items, false);
    BORDER b{15, 1, 'S', 'S'};
    m.menu.p_border = &b;
    ASSERT_EQ(create_popup_menu(&w, &m.menu, &vs, 12, 10), 0);
    EXPECT_EQ(m.menu.nod, 8u);
    EXPECT_EQ(m.menu.max_item, 19u);
    ASSERT_NE(vs, nullptr);
    EXPECT_EQ(vs->height, 20u);
    EXPECT_EQ(w->p_vs, vs);
    ASSERT_EQ(display_window(w, 30, 5, 1), 0);
    EXPECT_EQ(text_at(31, 6, 10), "Item 0    ");
    EXPECT_EQ(text_at(31, 13, 10), "Item 7    ");

    push({DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, ENTER});
    EXPECT_EQ(get_selection(w), 8);
    EXPECT_EQ(w->cursor_row, 7u);
    EXPECT_EQ(vs->wfrow, 1);
    EXPECT_EQ(text_at(31, 6, 10), "Item 1    ");
    EXPECT_EQ(text_at(31, 13, 10), "Item 8    ");
    EXPECT_EQ(attr_at(31, 13), 0x70);
    EXPECT_EQ(attr_at(31, 12), 0x17);

    push({PGDN, ENTER}); // the view stops at the end of the list
    EXPECT_EQ(get_selection(w), 15);
    EXPECT_EQ(vs->wfrow, 8);
    push({PGDN, ENTER});
    EXPECT_EQ(get_selection(w), 19);
    EXPECT_EQ(vs->wfrow, 12);
    push({HOME, UP, ENTER}); // at the top row the list moves down under the bar
    EXPECT_EQ(get_selection(w), 11);
    EXPECT_EQ(w->cursor_row, 0u);
    push({PGUP, PGUP, UP, ENTER});
    EXPECT_EQ(get_selection(w), 0);
    EXPECT_EQ(vs->wfrow, 0);
    EXPECT_EQ(text_at(31, 6, 10), "Item 0    ");
}

TEST_F(Popup, HotCharactersInAVirtualScreenOnlyInView) {
    ColourMenu m({"Apple", "Berry", "Cherry", "Damson"});
    ASSERT_EQ(create_popup_menu(&w, &m.menu, &vs, 8, 2), 0);
    EXPECT_EQ(m.menu.nod, 2u);
    push({ch('c'), ch('b')}); // Cherry is out of view; Berry is in it
    EXPECT_EQ(get_selection(w), 1);
    push({DOWN, ch('c')}); // the view now holds Berry and Cherry
    EXPECT_EQ(get_selection(w), 2);
    EXPECT_EQ(vs->wfrow, 1);
    EXPECT_EQ(w->cursor_row, 1u);
}

TEST_F(Popup, ItemsAreKeptInsideTheWindow) {
    // A width below the longest item and a height above the item count.
    ColourMenu m({"A very long item text", "Short"});
    ASSERT_EQ(create_popup_menu(&w, &m.menu, nullptr, 6, 4), 0);
    EXPECT_EQ(m.menu.nod, 4u);
    ASSERT_EQ(display_window(w, 0, 0, 1), 0);
    EXPECT_EQ(text_at(0, 0, 6), "A very");
    EXPECT_EQ(cell(6, 0), 0x0720); // the background beside the window
    EXPECT_EQ(text_at(0, 1, 6), "Short ");
    EXPECT_EQ(text_at(0, 2, 6), "      ");
    push({UP, ENTER}); // the bar wraps to a row without an item
    EXPECT_EQ(get_selection(w), 3);
}

TEST_F(Popup, CreationFailuresAreReturned) {
    ColourMenu m({"One", "Two", "Three"});
    m.menu.nod = 9;
    win_test::fail_allocations_from(0); // the window record
    EXPECT_EQ(create_popup_menu(&w, &m.menu, nullptr, 0, 0), -1);
    EXPECT_EQ(w, nullptr);
    win_test::fail_allocations_from(2); // the virtual screen's record
    EXPECT_EQ(create_popup_menu(&w, &m.menu, &vs, 0, 0), -1);
    win_test::allow_allocations();
    EXPECT_EQ(vs, nullptr);
    EXPECT_EQ(m.menu.max_item, 2u);
    EXPECT_EQ(m.menu.nod, 3u);
}

TEST_F(Popup, SelectItemNeedsAMenu) {
    ASSERT_GT(create_window(&w, 10, 3), 0);
    EXPECT_EQ(select_item(w, 1), -1);
    EXPECT_EQ(get_selection(w), -1);
}

TEST_F(Popup, PopupDefItems) {
    ProgramMenu m;
    POPUP *p = &m.popstruct1;
    EXPECT_EQ(popup_def_(p, 2, 3, 0), 15);
    EXPECT_EQ(popup_def_(p, 2, 25, 0), -1);
    EXPECT_EQ(popup_def_(p, 1, 25, 0), -1);
    EXPECT_EQ(popup_def_(p, 2, 0, 0), -1);
    EXPECT_EQ(popup_def_(p, 2, 28, 0), -1);
    EXPECT_EQ(popup_def_(p, 1, 1, 0x1234), 0); // colours keep their low byte
    EXPECT_EQ(m.c3.fc, 0x34);
    EXPECT_EQ(popup_def_(p, 1, 10, 0x153), 0);
    EXPECT_EQ(m.b3.hch, 0x53u);
    EXPECT_EQ(popup_def_(p, 1, 14, 0x1234), 0); // whole values
    EXPECT_EQ(p->tcol, 0x1234u);
    EXPECT_EQ(popup_def_(p, 1, 24, 0x1C0D), 0);
    EXPECT_EQ(m.k1.selectkey, 0x1C0D);
    EXPECT_EQ(popup_def_(p, 2, 17, 0), ' ');
    EXPECT_EQ(popup_def_(p, 3, 12, 99), 0);
    EXPECT_EQ(p->tfc, 15);
    EXPECT_EQ(popup_def_(p, 2, 15, 0), -1); // the menu has no shadow
}

TEST_F(Popup, ShadowMovesTitleAndItems) {
    ColourMenu m({"One", "Two"});
    SHADOW s{1, 0x08, 0xB0};
    BORDER b{15, 1, 'D', 'D'};
    m.menu.p_shadow = &s;
    m.menu.p_border = &b;
    m.menu.title = "T";
    m.menu.tcol = 2;
    ASSERT_EQ(create_popup_menu(&w, &m.menu, nullptr, 0, 0), 0);
    EXPECT_EQ(w->width, 6u); // 3 + border + shadow
    EXPECT_EQ(w->height, 5u);
    ASSERT_EQ(display_window(w, 0, 0, 1), 0);
    EXPECT_EQ(text_at(2, 1, 1), "T"); // on the border line, one row down
    EXPECT_EQ(text_at(2, 2, 3), "One");
    EXPECT_EQ(text_at(2, 3, 3), "Two");
}

} // namespace
