// Virtual screens viewed through windows, vs_putc under the FORMAT rules,
// scrolling and panning, text into windows and onto the screen, and the
// saved background.
#include "window_fixture.h"

#include <vector>

using namespace win_test;

namespace {

struct View : Screen {
    VSCREEN *vs = nullptr;
    WINDOW *w = nullptr;
    FORMAT form = form1();
    BORDER bd{15, 4, 'D', 'D'};
    COLORS colors{7, 1, 0, 0, 0, 0, 0};

    // A 40 x 10 bordered window at (20, 7) showing a vs_width x vs_height
    // virtual screen from (col, row).
    void open(int vs_width, int vs_height, int col = 0, int row = 0) {
        preserve();
        ASSERT_GT(create_virtual_screen(&vs, vs_width, vs_height), 0);
        vs->p_format = &form;
        clear_virtual_screen(vs, &colors, -1, -1, -1);
        ASSERT_GT(create_window(&w, 40, 10), 0);
        border_window(w, &bd, -1, -1, -1, -1);
        clear_window(w, &colors, -1, -1, -1);
        ASSERT_EQ(display_window(w, -1, -1, 1), 0);
        w_load_vs(w, vs, col, row);
    }
    // Screen cell of virtual-screen cell (c, r) in the view.
    uint16_t shown(int c, int r) const {
        return screen_cell(21 + c - vs->wfcol, 8 + r - vs->wfrow);
    }
    void at(int c, int r) { vs_cursor(vs, c, r); }
    void expect_pos(unsigned c, unsigned r) const {
        EXPECT_EQ(vs->cursor_col, c);
        EXPECT_EQ(vs->cursor_row, r);
    }
};

using VScreens = View;

} // namespace

TEST_F(VScreens, CreateAndFree) {
    VSCREEN *a = nullptr, *b = nullptr;
    EXPECT_EQ(create_virtual_screen(&a, 80, 40), 1);
    EXPECT_EQ(create_virtual_screen(&b, 2, 2), 2);
    EXPECT_EQ(vs_chain[1], a);
    EXPECT_EQ(a->p_win, nullptr);
    EXPECT_EQ(vs_cell(a, 79, 39), 0);
    WINDOW *w = nullptr;
    ASSERT_GT(create_window(&w, 10, 5), 0);
    w_load_vs(w, a, 0, 0);
    free_virtual_screen_memory(&a);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(vs_chain[1], nullptr);
    EXPECT_EQ(w->p_vs, nullptr);
    // Freeing the window detaches it from its virtual screen.
    w_load_vs(w, b, 0, 0);
    free_window_memory(&w);
    EXPECT_EQ(b->p_win, nullptr);
}

TEST_F(VScreens, CreateRefusals) {
    VSCREEN *vs = reinterpret_cast<VSCREEN *>(&vs);
    fail_allocations_from(0);
    EXPECT_EQ(create_virtual_screen(&vs, 10, 10), -1);
    allow_allocations();
    EXPECT_EQ(vs, nullptr);
    vs = reinterpret_cast<VSCREEN *>(&vs);
    fail_allocations_from(1);
    EXPECT_EQ(create_virtual_screen(&vs, 10, 10), -2);
    allow_allocations();
    EXPECT_EQ(vs, nullptr);

    std::vector<VSCREEN *> all(254);
    for (int i = 0; i < 254; ++i)
        ASSERT_EQ(create_virtual_screen(&all[i], 1, 1), i + 1);
    VSCREEN *extra = nullptr;
    EXPECT_EQ(create_virtual_screen(&extra, 1, 1), -3);
    ASSERT_NE(extra, nullptr);
    free_virtual_screen_memory(&extra);
    EXPECT_EQ(vs_chain[254], all[253]);
}

TEST_F(VScreens, LargeBufferBeyondOneSegment) {
    VSCREEN *big = nullptr;
    ASSERT_GT(create_virtual_screen(&big, 200, 400), 0); // 160000 bytes
    EXPECT_EQ(vs_printc(big, 199, 399, 15, 0, 'z'), 0);
    EXPECT_EQ(vs_cell(big, 199, 399), mk('z', 0x0F));
}

TEST_F(VScreens, LoadShowsTheViewAndKeepsCellsBeyond) {
    open(50, 20);
    for (int r = 0; r < 20; ++r)
        vs_printsf(vs, 0, r, 14, 1, "row %02d", r);
    w_load_vs(w, vs, 0, 15); // only rows 15 to 19 exist below
    EXPECT_EQ(screen_text(21, 8, 6), "row 15");
    EXPECT_EQ(screen_text(21, 12, 6), "row 19");
    EXPECT_EQ(screen_text(21, 13, 6), "row 05"); // kept from before
    EXPECT_EQ(isdisplayed_(vs, 0, 15), 1);
    EXPECT_EQ(isdisplayed_(vs, 38, 15), 0);
    EXPECT_EQ(isdisplayed_(vs, 0, 14), 0);
}

TEST_F(VScreens, PrintsClippedAtTheRightEdge) {
    open(40, 10);
    EXPECT_EQ(vs_prints(vs, 35, 2, 14, 1, "ABCDEFGHIJ"), -1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(vs_cell(vs, 35 + i, 2), mk('A' + i, 0x1E));
    EXPECT_EQ(vs_cell(vs, 0, 3), mk(' ', 0x17)); // never wrapped
    EXPECT_EQ(shown(35, 2), mk('A', 0x1E));
    EXPECT_EQ(shown(37, 2), mk('C', 0x1E));
    EXPECT_EQ(vs_prints(vs, 0, 0, 14, 1, "ok"), 0);
}

TEST_F(VScreens, PrintcMiddleAndRefusals) {
    open(40, 10);
    EXPECT_EQ(vs_printc(vs, -1, -1, 15, 0, '*'), 0);
    EXPECT_EQ(vs_cell(vs, 19, 4), mk('*', 0x0F));
    EXPECT_EQ(shown(19, 4), mk('*', 0x0F));
    EXPECT_EQ(vs_printc(vs, 40, 0, 15, 0, '*'), -1);
    EXPECT_EQ(vs_printc(vs, 0, 10, 15, 0, '*'), -1);
    EXPECT_EQ(vs_printc(vs, -2, 0, 15, 0, '*'), -1);
}

TEST_F(VScreens, PrintedCellOutOfViewIsNotShown) {
    open(100, 30, 10, 5);
    EXPECT_EQ(vs_printc(vs, 2, 2, 15, 0, '*'), 0); // left of and above the view
    for (int r = 8; r <= 15; ++r)
        for (int c = 21; c <= 58; ++c)
            ASSERT_EQ(screen_cell(c, r), mk(' ', 0x17));
    EXPECT_EQ(vs_printc(vs, 10, 5, 15, 0, '#'), 0);
    EXPECT_EQ(screen_cell(21, 8), mk('#', 0x0F));
}

TEST_F(VScreens, ClearWholeAndRectangle) {
    open(40, 10);
    clear_virtual_screen(vs, nullptr, 2, -1, '-');
    EXPECT_EQ(colors.fc, 2);
    EXPECT_EQ(colors.bc, 1);
    EXPECT_EQ(vs_cell(vs, 39, 9), mk('-', 0x12));
    EXPECT_EQ(shown(0, 0), mk(' ', 0x17)); // the window is not redrawn
    vs_clear(vs, nullptr, 2, 1, 5, 3, -1, 0, -1);
    EXPECT_EQ(vs_cell(vs, 2, 1), mk(' ', 0x02));
    EXPECT_EQ(vs_cell(vs, 4, 2), mk(' ', 0x02));
    EXPECT_EQ(vs_cell(vs, 5, 2), mk('-', 0x12));
    EXPECT_EQ(vs_cell(vs, 2, 3), mk('-', 0x12));
    vs_clear(vs, nullptr, 30, 8, 60, 20, -1, -1, 'x'); // clipped to the buffer
    EXPECT_EQ(vs_cell(vs, 39, 9), mk('x', 0x02));
}

TEST_F(VScreens, PutcLineEndsUnderTheProgramFormat) {
    open(40, 10);
    at(7, 3);
    EXPECT_EQ(vs_putc(vs, 7, 1, '\n'), 0);
    expect_pos(0, 4);
    EXPECT_EQ(vs_putc(vs, 7, 1, '\r'), -1);
    expect_pos(0, 4);
    at(7, 9);
    EXPECT_EQ(vs_putc(vs, 7, 1, '\n'), -1); // would leave the last row
    expect_pos(7, 9);
    EXPECT_EQ(vs_cell(vs, 7, 9), mk(' ', 0x17));
}

// Each f_eol rule from (5, 2): the result and the position after CR and LF.
TEST_F(VScreens, PutcLineEndRules) {
    struct Case {
        int eol, ch, result;
        unsigned col, row;
    } cases[] = {
        {0, '\r', 0, 0, 2},  {0, '\n', 0, 5, 3},  {2, '\r', 0, 0, 3}, {2, '\n', -1, 5, 2},
        {6, '\n', 0, 0, 3},  {6, '\r', -1, 5, 2}, {8, '\r', 0, 6, 2}, {8, '\n', 0, 6, 2},
        {3, '\r', -1, 5, 2}, {3, '\n', -1, 5, 2},
    };
    open(40, 10);
    for (const auto &c : cases) {
        form.f_eol = c.eol;
        at(5, 2);
        EXPECT_EQ(vs_putc(vs, 7, 1, c.ch), c.result) << c.eol << "/" << c.ch;
        expect_pos(c.col, c.row);
        EXPECT_EQ(vs_cell(vs, 5, 2), mk(' ', 0x17)) << "nothing stored";
    }
    form.f_eol = 2;
    at(5, 9);
    EXPECT_EQ(vs_putc(vs, 7, 1, '\r'), -1);
}

TEST_F(VScreens, PutcTabsToTheNextStop) {
    open(40, 10);
    at(1, 0);
    EXPECT_EQ(vs_putc(vs, 14, 1, 'a'), 0);
    expect_pos(2, 0);
    vs_prints(vs, 2, 0, 14, 1, "xx"); // to be overwritten by the tab
    EXPECT_EQ(vs_putc(vs, 14, 1, '\t'), 0);
    expect_pos(4, 0);
    EXPECT_EQ(vs_cell(vs, 2, 0), mk(' ', 0x1E));
    EXPECT_EQ(vs_cell(vs, 3, 0), mk(' ', 0x1E));
    EXPECT_EQ(vs_putc(vs, 14, 1, '\t'), 0);
    expect_pos(8, 0);
    // A tab from column 1: spaces at 1, 2 and 3.
    at(1, 1);
    vs_prints(vs, 1, 1, 14, 1, "yyyy");
    EXPECT_EQ(vs_putc(vs, 7, 0, '\t'), 0);
    expect_pos(4, 1);
    for (int c = 1; c <= 3; ++c)
        EXPECT_EQ(vs_cell(vs, c, 1), mk(' ', 0x07));
    EXPECT_EQ(vs_cell(vs, 4, 1), mk('y', 0x1E));
    // Near the end of a row the spaces wrap to the next row like characters.
    at(38, 2);
    EXPECT_EQ(vs_putc(vs, 7, 0, '\t'), 0);
    expect_pos(0, 3);
    EXPECT_EQ(vs_cell(vs, 39, 2), mk(' ', 0x07));
    // On the last row expansion stops where the position can move no more.
    at(37, 9);
    EXPECT_EQ(vs_putc(vs, 7, 0, '\t'), 0);
    expect_pos(39, 9);
    // tabsize 0: the tab is stored as a character.
    form.tabsize = 0;
    at(0, 5);
    EXPECT_EQ(vs_putc(vs, 7, 0, '\t'), 0);
    EXPECT_EQ(vs_cell(vs, 0, 5), mk('\t', 0x07));
    expect_pos(1, 5);
}

TEST_F(VScreens, PutcCharactersCaseAndControls) {
    struct Case {
        int case_use, ch, stored; // -1: dropped
    } cases[] = {
        {21, 'a', 'A'}, {21, 'Z', 'Z'}, {22, 'Q', 'q'},  {3, 'a', 'a'}, {3, 'Q', 'Q'},
        {21, '1', '1'}, {3, 1, 1},      {3, 12, 12},     {3, 19, 19},   {3, 20, -1},
        {3, 27, -1},    {3, 127, -1},   {3, 0xE9, 0xE9},
    };
    open(40, 10);
    for (const auto &c : cases) {
        form.case_use = c.case_use;
        at(3, 3);
        vs_printc(vs, 3, 3, 7, 1, '.');
        EXPECT_EQ(vs_putc(vs, 14, 0, c.ch), 0);
        uint16_t want = c.stored < 0 ? mk('.', 0x17) : mk(c.stored, 0x0E);
        EXPECT_EQ(vs_cell(vs, 3, 3), want) << c.case_use << "/" << c.ch;
        EXPECT_EQ(shown(3, 3), want) << c.case_use << "/" << c.ch;
        expect_pos(4, 3); // dropped characters move on too
    }
    form.cntrls[32] = 1;
    at(0, 0);
    EXPECT_EQ(vs_putc(vs, 14, 0, 127), 0);
    EXPECT_EQ(vs_cell(vs, 0, 0), mk(127, 0x0E));
    // Raw: everything is stored, a carriage return too.
    form.f_raw = 1;
    at(0, 1);
    EXPECT_EQ(vs_putc(vs, 14, 0, '\r'), 0);
    EXPECT_EQ(vs_cell(vs, 0, 1), mk('\r', 0x0E));
    expect_pos(1, 1);
}

TEST_F(VScreens, PutcBackspace) {
    open(40, 10);
    vs_prints(vs, 0, 2, 7, 1, "abc");
    at(2, 2);
    EXPECT_EQ(vs_putc(vs, 7, 1, 8), 0);
    expect_pos(1, 2);
    EXPECT_EQ(vs_cell(vs, 1, 2), mk(' ', 0x17));
    EXPECT_EQ(shown(1, 2), mk(' ', 0x17));
    at(0, 2);
    EXPECT_EQ(vs_putc(vs, 7, 1, 8), 0);
    expect_pos(39, 1);
    form.bspace = 0;
    at(5, 5);
    EXPECT_EQ(vs_putc(vs, 7, 1, 8), 0);
    EXPECT_EQ(vs_cell(vs, 4, 5), mk(8, 0x17));
    expect_pos(4, 5);
    at(0, 0);
    EXPECT_EQ(vs_putc(vs, 7, 1, 8), -1);
    expect_pos(0, 0);
}

TEST_F(VScreens, PutcWrapsAtTheLastColumnAndStopsAtTheEnd) {
    open(38, 8); // exactly the interior
    at(37, 2);
    EXPECT_EQ(vs_putc(vs, 14, 1, 'W'), 0);
    expect_pos(0, 3);
    EXPECT_EQ(shown(37, 2), mk('W', 0x1E));
    int col = -1, row = -1;
    get_cursor_position(&col, &row);
    EXPECT_EQ(col, 21);
    EXPECT_EQ(row, 8 + 3);
    // The last cell of a displayed virtual screen is overwritten.
    at(37, 7);
    EXPECT_EQ(vs_putc(vs, 14, 1, 'x'), 0);
    expect_pos(37, 7);
    EXPECT_EQ(vs_putc(vs, 14, 1, 'y'), 0);
    EXPECT_EQ(vs_cell(vs, 37, 7), mk('y', 0x1E));
    // Not shown: the position runs past the end and the next call fails.
    VSCREEN *loose = nullptr;
    ASSERT_GT(create_virtual_screen(&loose, 5, 2), 0);
    FORMAT f = form1();
    loose->p_format = &f;
    vs_cursor(loose, 4, 1);
    EXPECT_EQ(vs_putc(loose, 7, 0, 'e'), 0);
    EXPECT_EQ(loose->cursor_col, 5u);
    EXPECT_EQ(vs_putc(loose, 7, 0, 'f'), -1);
    EXPECT_EQ(vs_cell(loose, 4, 1), mk('e', 0x07));
}

TEST_F(VScreens, PutcViewFollowsThePosition) {
    open(38, 20); // view rows 0 to 7
    at(5, 7);
    EXPECT_EQ(vs_putc(vs, 7, 1, '\n'), 0);
    expect_pos(0, 8);
    EXPECT_EQ(vs->wfrow, 1);
    vs_printc(vs, 2, 8, 14, 1, 'n');
    EXPECT_EQ(screen_cell(23, 15), mk('n', 0x1E));
    // Backspace from column 0 to the row above the view scrolls back.
    w_load_vs(w, vs, 0, 5);
    at(0, 5);
    EXPECT_EQ(vs_putc(vs, 7, 1, 8), 0);
    expect_pos(37, 4);
    EXPECT_EQ(vs->wfrow, 4);
    // A wide virtual screen pans left when a wrap lands left of the view.
    VSCREEN *wide = nullptr;
    ASSERT_GT(create_virtual_screen(&wide, 60, 20), 0);
    wide->p_format = &form;
    clear_virtual_screen(wide, &colors, -1, -1, -1);
    w_load_vs(w, wide, 1, 0);
    EXPECT_EQ(vs->p_win, nullptr); // the window left it
    vs_cursor(wide, 59, 2);
    EXPECT_EQ(vs_putc(wide, 7, 1, 'q'), 0);
    EXPECT_EQ(wide->cursor_col, 0u);
    EXPECT_EQ(wide->wfcol, 0);
}

TEST_F(VScreens, ScrollInteriorWithoutVirtualScreen) {
    preserve();
    WINDOW *win = nullptr;
    ASSERT_GT(create_window(&win, 40, 10), 0);
    border_window(win, &bd, -1, -1, -1, -1);
    for (int r = 0; r < 8; ++r)
        w_printsf(win, 1, 1 + r, 7, 0, "line %d", r);
    ASSERT_EQ(display_window(win, 0, 0, 1), 0);
    EXPECT_EQ(scroll_window(win, 3, 14, 1), 0);
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(screen_text(1, 1 + r, 6), "line " + std::to_string(r + 3));
    for (int r = 5; r < 8; ++r)
        EXPECT_EQ(screen_cell(1, 1 + r), mk(' ', 0x1E));
    EXPECT_EQ(screen_cell(38, 8), mk(' ', 0x1E));
    EXPECT_EQ(screen_cell(39, 8), mk(0xBA, 0x4F)); // border kept
    EXPECT_EQ(scroll_window(win, -2, 7, 0), 0);
    EXPECT_EQ(screen_text(1, 3, 6), "line 3");
    EXPECT_EQ(screen_cell(1, 1), mk(' ', 0x07));
    EXPECT_EQ(scroll_window(win, -20, 2, 0), 0);
    for (int r = 0; r < 8; ++r)
        EXPECT_EQ(screen_cell(5, 1 + r), mk(' ', 0x02));
    EXPECT_EQ(screen_cell(0, 0), mk(0xC9, 0x4F));
}

TEST_F(VScreens, ScrollAndPanTheView) {
    open(60, 20, 0, 10);
    for (int r = 0; r < 20; ++r)
        vs_printsf(vs, 2, r, 14, 1, "r%02d", r);
    EXPECT_EQ(scroll_window(w, 5, 0, 0), 12);
    EXPECT_EQ(screen_text(23, 8, 3), "r12");
    EXPECT_EQ(screen_text(23, 15, 3), "r19");
    EXPECT_EQ(scroll_window(w, -20, 0, 0), 0);
    EXPECT_EQ(screen_text(23, 8, 3), "r00");
    EXPECT_EQ(scroll_window(w, 0, 0, 0), 0);
    EXPECT_EQ(pan_window(w, 1), 1);
    EXPECT_EQ(screen_text(22, 8, 3), "r00");
    EXPECT_EQ(pan_window(w, -3), 0);
    EXPECT_EQ(pan_window(w, 100), 22);
    EXPECT_EQ(screen_cell(21, 8), vs_cell(vs, 22, 0));
    // The cursor stays as it was around the move.
    int shape = get_cursor_size();
    EXPECT_EQ(pan_window(w, -1), 21);
    EXPECT_EQ(get_cursor_size(), shape);
    WINDOW *plain = nullptr;
    ASSERT_GT(create_window(&plain, 5, 5), 0);
    EXPECT_EQ(pan_window(plain, 1), -1);
}

TEST_F(VScreens, ViewOfAShortVirtualScreenNeverStartsAboveIt) {
    open(20, 4); // shorter and narrower than the 38 x 8 interior
    EXPECT_EQ(scroll_window(w, 1, 0, 0), 0);
    EXPECT_EQ(vs->wfrow, 0);
    EXPECT_EQ(pan_window(w, 1), 0);
    EXPECT_EQ(vs->wfcol, 0);
}

TEST_F(VScreens, CursorFollowsThePrintPositionInView) {
    open(60, 20, 10, 0);
    int col = -1, row = -1;
    cursorx(0, 0, 0);
    vs_cursor(vs, 5, 2); // left of the view: recorded only
    expect_pos(5, 2);
    get_cursor_position(&col, &row);
    EXPECT_EQ(col, 0);
    vs_cursor(vs, 12, 3);
    get_cursor_position(&col, &row);
    EXPECT_EQ(col, 21 + 2);
    EXPECT_EQ(row, 8 + 3);
}

TEST_F(VScreens, WindowPrintsTitleAndMiddle) {
    preserve();
    WINDOW *win = nullptr;
    ASSERT_GT(create_window(&win, 40, 10), 0);
    border_window(win, &bd, -1, -1, -1, -1);
    ASSERT_EQ(display_window(win, 0, 0, 1), 0);
    w_prints(win, -1, 0, 14, 4, " Title ");
    EXPECT_EQ(screen_text(16, 0, 7), " Title ");
    EXPECT_EQ(screen_cell(15, 0), mk(0xCD, 0x4F));
    EXPECT_EQ(screen_cell(23, 0), mk(0xCD, 0x4F));
    EXPECT_EQ(screen_attr(16, 0), 0x4E);
    w_prints(win, 3, -1, 15, 0, "mid");
    EXPECT_EQ(screen_text(3, 4, 3), "mid");
    w_printc(win, -1, -1, 15, 0, '+');
    EXPECT_EQ(screen_cell(19, 4), mk('+', 0x0F));
    w_printsf(win, 1, 8, 7, 0, "%d/%s", 42, "x");
    EXPECT_EQ(screen_text(1, 8, 4), "42/x");
    w_prints(win, 37, 2, 7, 0, "overlong"); // cut at the window's edge
    EXPECT_EQ(screen_text(37, 2, 3), "ove");
    EXPECT_EQ(screen_cell(40, 2), backdrop(40, 2));
}

// prints and printc on each output path; text outside any window.
TEST_F(VScreens, PrintsOnEveryPath) {
    preserve();
    for (int path = 0; path < 3; ++path) {
        SNOW = path == 1;
        BIOS = path == 2;
        prints(-1, 3, 14, 1, "twenty characters!!!");
        printsf(0, 4, 15, 4, "n=%03d", 7);
        printc(-1, 5, 10, 0, '@');
        SNOW = BIOS = 0;
        EXPECT_EQ(screen_text(30, 3, 20), "twenty characters!!!") << path;
        EXPECT_EQ(screen_attr(30, 3), 0x1E) << path;
        EXPECT_EQ(screen_cell(29, 3), backdrop(29, 3)) << path;
        EXPECT_EQ(screen_cell(50, 3), backdrop(50, 3)) << path;
        EXPECT_EQ(screen_text(0, 4, 5), "n=007") << path;
        EXPECT_EQ(screen_cell(39, 5), mk('@', 0x0A)) << path;
        // Not part of any window: hiding one brings back the background.
        WINDOW *win = filled(40, 3, 'w', 0x70);
        ASSERT_EQ(display_window(win, 20, 3, 1), 0);
        ASSERT_EQ(hide_window(win), 0);
        free_window_memory(&win);
        EXPECT_EQ(screen_cell(30, 3), backdrop(30, 3)) << path;
        EXPECT_EQ(screen_cell(39, 5), backdrop(39, 5)) << path;
    }
}

TEST_F(VScreens, PreserveScreenKeepsThePictureWithWindows) {
    preserve();
    EXPECT_EQ(W0->width, 80u);
    EXPECT_EQ(image_cell(W0, 79, 24), backdrop(79, 24));
    WINDOW *a = filled(10, 4, 'A', 0x17);
    ASSERT_EQ(display_window(a, 5, 5, 1), 0);
    // With SNOW the display is blanked during the copy and shown again.
    SNOW = 1;
    int id = preserve_screen(80, 25);
    SNOW = 0;
    ASSERT_GT(id, 0);
    EXPECT_EQ(video.enabled, 1);
    EXPECT_TRUE(pc_video_refresh());
    EXPECT_EQ(w_priority[255], W0);
    EXPECT_EQ(w_priority[w_top + 1], W0);
    EXPECT_EQ(image_cell(W0, 6, 6), mk('A', 0x17));
    // A window hidden after the new picture gives back that picture,
    // the first window included.
    WINDOW *b = filled(20, 5, 'B', 0x2F);
    ASSERT_EQ(display_window(b, 0, 3, 1), 0);
    ASSERT_EQ(hide_window(b), 0);
    ASSERT_EQ(hide_window(a), 0);
    EXPECT_EQ(screen_cell(6, 6), mk('A', 0x17));
    EXPECT_EQ(screen_cell(0, 3), backdrop(0, 3));
    // No ids left: the error of create_window is passed on.
    free_window_memory(&W0);
    for (;;) {
        WINDOW *x = nullptr;
        int r = create_window(&x, 1, 1);
        if (r < 0) {
            free_window_memory(&x);
            break;
        }
    }
    EXPECT_EQ(preserve_screen(80, 25), -3);
    free_window_memory(&W0);
}
