// Windows: creation and ids, placing, the priority stack with the background
// window's second entry, the ownership map with shadow corners, hiding,
// clearing, the cursor, the output paths and video pages.
#include "window_fixture.h"

#include <vector>

using namespace win_test;

using Windows = Screen;

// Ids come from the first empty w_chain slot counted from 1, so freeing window 1 while window 2
// lives makes the third window take id 1, not 3.
TEST_F(Windows, CreateGivesLowestFreeIdAndBareImage) {
    WINDOW *a = nullptr, *b = nullptr, *c = nullptr;
    EXPECT_EQ(create_window(&a, 10, 4), 1);
    EXPECT_EQ(create_window(&b, 3, 2), 2);
    // Without a border or shadow the interior starts at the image's first cell and has its full
    // size.
    EXPECT_EQ(a->p_wbuf, a->ptr);
    EXPECT_EQ(a->bw, 10u);
    EXPECT_EQ(a->bh, 4u);
    EXPECT_EQ(a->priority, 0);
    EXPECT_EQ(a->p_colors, nullptr);
    EXPECT_EQ(w_chain[1], a);
    // 10 * 4 = 40 cells, which create_window hands over as zeros.
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(a->ptr[i], 0);
    free_window_memory(&a);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(w_chain[1], nullptr);
    EXPECT_EQ(create_window(&c, 5, 5), 1);
}

// Each refusal has its own code: -1 for the record, -2 for the image, -3 for want of an id. Only
// the last one leaves the caller a window.
TEST_F(Windows, CreateRefusals) {
    WINDOW *w = reinterpret_cast<WINDOW *>(&w); // any non-null value
    fail_allocations_from(0);
    EXPECT_EQ(create_window(&w, 10, 10), -1);
    allow_allocations();
    EXPECT_EQ(w, nullptr);

    w = reinterpret_cast<WINDOW *>(&w);
    // The record's allocation now succeeds and the image's, the second, fails.
    fail_allocations_from(1);
    EXPECT_EQ(create_window(&w, 10, 10), -2);
    allow_allocations();
    EXPECT_EQ(w, nullptr);

    // Ids run from 1 to 254, so these windows use up every one; 1 by 1 keeps their images small.
    std::vector<WINDOW *> all(254);
    for (int i = 0; i < 254; ++i)
        ASSERT_EQ(create_window(&all[i], 1, 1), i + 1);
    WINDOW *extra = nullptr;
    // The window is stored through the pointer before the id search, so it exists without a
    // w_chain slot and the caller still has to free it.
    EXPECT_EQ(create_window(&extra, 2, 2), -3);
    ASSERT_NE(extra, nullptr); // allocated, for free_window_memory
    free_window_memory(&extra);
    EXPECT_EQ(extra, nullptr);
    // Freeing the window without an id must not empty a slot that belongs to another window.
    for (int i = 0; i < 254; ++i)
        EXPECT_EQ(w_chain[i + 1], all[i]);
}

// Centring gives (80 - 40) / 2 = 20 for the column and (25 - 10) / 2 = 7, rounded down, for the
// row. The last column and row are inclusive: 20 + 40 - 1 = 59 and 7 + 10 - 1 = 16.
TEST_F(Windows, CentredWindowLandsAt20And7) {
    preserve();
    WINDOW *w = filled(40, 10, 'x', 0x1E);
    ASSERT_EQ(display_window(w, -1, -1, 1), 0);
    EXPECT_EQ(w->sfcol, 20);
    EXPECT_EQ(w->sfrow, 7);
    EXPECT_EQ(w->slcol, 59);
    EXPECT_EQ(w->slrow, 16);
    // spos is a byte offset, two bytes to a cell: 2 * 580 = 1160.
    EXPECT_EQ(w->spos, 2 * (7 * 80 + 20));
    EXPECT_EQ(w->on_page[0], 1);
    // The loops go one cell beyond the window on each side, so a write outside its edges shows up
    // as a lost background cell.
    for (int r = 6; r <= 17; ++r)
        for (int c = 19; c <= 60; ++c) {
            bool inside = r >= 7 && r <= 16 && c >= 20 && c <= 59;
            EXPECT_EQ(screen_cell(c, r), inside ? mk('x', 0x1E) : backdrop(c, r)) << c << "," << r;
        }
}

// The background window holds two entries, slot 255 and the one just below the deepest window. Its
// priority field names slot 255, while the other entry moves as windows come in.
TEST_F(Windows, SecondWindowAtPriorityOnePushesFirstAndBackground) {
    preserve();
    EXPECT_EQ(w_priority[1], W0);
    EXPECT_EQ(w_priority[255], W0);
    EXPECT_EQ(W0->priority, 255);

    WINDOW *a = filled(20, 5, 'A', 0x17);
    WINDOW *b = filled(20, 5, 'B', 0x2F);
    ASSERT_EQ(display_window(a, 10, 5, 1), 0);
    EXPECT_EQ(w_priority[1], a);
    EXPECT_EQ(w_priority[2], W0);
    EXPECT_EQ(w_top, 1);

    // Columns 20 to 29 of rows 7 to 9 now belong to both rectangles. Cell 25,8 lies in that
    // overlap and shows the upper window; 15,6 lies in the first window only.
    ASSERT_EQ(display_window(b, 20, 7, 1), 0);
    EXPECT_EQ(w_priority[1], b);
    EXPECT_EQ(w_priority[2], a);
    EXPECT_EQ(a->priority, 2);
    EXPECT_EQ(w_priority[3], W0);
    EXPECT_EQ(w_priority[255], W0);
    EXPECT_EQ(w_top, 2);
    EXPECT_EQ(screen_cell(25, 8), mk('B', 0x2F));
    EXPECT_EQ(screen_cell(15, 6), mk('A', 0x17));

    // Hiding empties the slot but moves nothing up, so the first window stays at priority 2.
    ASSERT_EQ(hide_window(b), 0);
    EXPECT_EQ(b->priority, 0);
    EXPECT_EQ(b->on_page[0], 0);
    EXPECT_EQ(w_priority[1], nullptr);
    EXPECT_EQ(w_top, 2); // an upper bound, not lowered
    for (int r = 7; r <= 11; ++r)
        for (int c = 20; c <= 39; ++c) {
            // The uncovered area goes back to two owners: the first window up to column 29 and row
            // 9, the background elsewhere.
            bool in_a = r <= 9 && c <= 29;
            EXPECT_EQ(screen_cell(c, r), in_a ? mk('A', 0x17) : backdrop(c, r)) << c << "," << r;
        }
    // Displayed again at the same slot, it goes into the gap.
    ASSERT_EQ(display_window(b, 20, 7, 1), 0);
    // Slot 1 was empty, so nothing had to be pushed and the first window is still at 2 rather than
    // 3.
    EXPECT_EQ(w_priority[1], b);
    EXPECT_EQ(w_priority[2], a);
    EXPECT_EQ(screen_cell(25, 8), mk('B', 0x2F));
}

// Slots may stay empty between windows: with one at 1 and one at 4, slot 2 is null and the
// background's moving entry goes to 5.
TEST_F(Windows, DeeperPriorityMovesBackgroundEntryBelowIt) {
    preserve();
    WINDOW *a = filled(10, 3, 'A', 0x17);
    WINDOW *b = filled(10, 3, 'B', 0x2F);
    ASSERT_EQ(display_window(a, 0, 0, 1), 0);
    ASSERT_EQ(display_window(b, 5, 1, 4), 0);
    EXPECT_EQ(w_top, 4);
    EXPECT_EQ(w_priority[2], nullptr);
    EXPECT_EQ(w_priority[5], W0);
    // The deeper window does not cover the one above it.
    EXPECT_EQ(screen_cell(6, 1), mk('A', 0x17));
    // Column 12 is past the upper window's last column, 9, so the deeper one is visible here.
    EXPECT_EQ(screen_cell(12, 2), mk('B', 0x2F));
}

// A refused call must change neither the screen nor the window's recorded place and priority.
TEST_F(Windows, RefusedDisplayAndHide) {
    preserve();
    WINDOW *a = filled(10, 3, 'A', 0x17);
    EXPECT_EQ(hide_window(a), -1);
    EXPECT_EQ(screen_cell(0, 0), backdrop(0, 0));
    ASSERT_EQ(display_window(a, 0, 0, 1), 0);
    // The window is already displayed, so a second display is refused instead of moving it: sfcol
    // stays 0.
    EXPECT_EQ(display_window(a, 30, 10, 1), -1);
    EXPECT_EQ(a->sfcol, 0);
    EXPECT_EQ(screen_cell(30, 10), backdrop(30, 10));
    WINDOW *b = filled(4, 4, 'B', 0x17);
    // 0 and 256 lie just outside the accepted priorities; 0 is also what marks a window as not
    // displayed.
    EXPECT_EQ(display_window(b, 0, 0, 0), -1);
    EXPECT_EQ(display_window(b, 0, 0, 256), -1);
    EXPECT_EQ(b->priority, 0);
}

// The window covers columns 10 to 29 and rows 5 to 12, with its shadow in the last column and last
// row. The shadow misses the corners 29,5 and 10,12, which therefore keep showing what lies
// beneath.
TEST_F(Windows, ShadowCornersStayWithTheWindowsBeneath) {
    preserve();
    SHADOW sh{4, 0x08, 0};
    WINDOW *s = filled(20, 8, 's', 0x4F);
    shadow_window(s, &sh, -1, -1, 0xB0);
    ASSERT_EQ(display_window(s, 10, 5, 1), 0);
    // s_matrix holds the id of the window that owns each screen cell. Its rows are 132 entries
    // apart although the screen here has 80 columns.
    EXPECT_EQ(s_matrix[5 * 132 + 29], W0->id);
    EXPECT_EQ(s_matrix[12 * 132 + 10], W0->id);
    EXPECT_EQ(screen_cell(29, 5), backdrop(29, 5));
    EXPECT_EQ(screen_cell(10, 12), backdrop(10, 12));
    EXPECT_EQ(screen_cell(29, 6), mk(0xB0, 0x08));  // shadow column
    EXPECT_EQ(screen_cell(11, 12), mk(0xB0, 0x08)); // shadow row

    // A window over both corners, hidden again: the corners go back to the
    // background, not to the shadowed window's image.
    WINDOW *top = filled(30, 10, 'T', 0x70);
    // Columns 5 to 34 and rows 4 to 13 take in the whole shadowed window, corners included.
    ASSERT_EQ(display_window(top, 5, 4, 1), 0);
    EXPECT_EQ(screen_cell(29, 5), mk('T', 0x70));
    ASSERT_EQ(hide_window(top), 0);
    EXPECT_EQ(screen_cell(29, 5), backdrop(29, 5));
    EXPECT_EQ(screen_cell(10, 12), backdrop(10, 12));
    EXPECT_EQ(screen_cell(28, 5), mk('s', 0x4F));
    EXPECT_EQ(screen_cell(29, 12), mk(0xB0, 0x08));

    // Shadow types 2 and 3 leave the other two corners.
    for (int type : {2, 3}) {
        WINDOW *o = filled(6, 4, 'o', 0x1F);
        SHADOW sh2{type, 0x08, ' '};
        shadow_window(o, &sh2, -1, -1, -1);
        ASSERT_EQ(display_window(o, 50, 15, 1), 0);
        EXPECT_EQ(screen_cell(50, 15), backdrop(50, 15)) << type;
        EXPECT_EQ(screen_cell(55, 18), backdrop(55, 18)) << type;
        // This corner belongs to the window, as shadow or as body, and both attributes (0x08 and
        // 0x1F) differ from the background's 0x17 on row 15.
        EXPECT_NE(screen_cell(55, 15), backdrop(55, 15)) << type;
        ASSERT_EQ(hide_window(o), 0);
        free_window_memory(&o);
    }
}

// With mc_compress set, hiding the top window moves the other from slot 2 to 1 and the
// background's entry from 3 to 2, and w_top drops with them. Without it the slot would stay empty
// and w_top unchanged.
TEST_F(Windows, CompressClosesTheGap) {
    preserve();
    mc_compress = 1;
    WINDOW *a = filled(10, 3, 'A', 0x17);
    WINDOW *b = filled(10, 3, 'B', 0x2F);
    ASSERT_EQ(display_window(a, 0, 0, 1), 0);
    ASSERT_EQ(display_window(b, 5, 1, 1), 0);
    ASSERT_EQ(w_top, 2);
    ASSERT_EQ(hide_window(b), 0);
    EXPECT_EQ(w_priority[1], a);
    EXPECT_EQ(a->priority, 1);
    EXPECT_EQ(w_priority[2], W0);
    EXPECT_EQ(w_priority[3], nullptr);
    EXPECT_EQ(w_top, 1);
    EXPECT_EQ(screen_cell(6, 1), mk('A', 0x17));
    EXPECT_EQ(screen_cell(12, 2), backdrop(12, 2));
}

// Freeing a displayed window takes it off the screen first, so the caller need not hide it.
TEST_F(Windows, FreeHidesAndRestores) {
    preserve();
    WINDOW *a = filled(10, 3, 'A', 0x17);
    a->fname = static_cast<char *>(std::malloc(8));
    ASSERT_EQ(display_window(a, 3, 3, 1), 0);
    free_window_memory(&a);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(w_priority[1], nullptr);
    EXPECT_EQ(screen_cell(5, 4), backdrop(5, 4));
}

// The 12 by 5 window keeps a 10 by 3 interior inside its border, so 9,2 is the last interior cell.
// Attributes are background * 16 + foreground: 14 on 1 gives 0x1E.
TEST_F(Windows, ClearAndRecolorFollowTheColourSet) {
    preserve();
    COLORS colors{14, 1, 0, 0, 0, 0, 0};
    WINDOW *w = nullptr;
    ASSERT_GT(create_window(&w, 12, 5), 0);
    BORDER bd{15, 4, 'D', 'D'};
    border_window(w, &bd, -1, -1, -1, -1);
    clear_window(w, &colors, -1, -1, -1);
    EXPECT_EQ(w->p_colors, &colors);
    EXPECT_EQ(colors.fc, 14);
    EXPECT_EQ(colors.bc, 1);
    EXPECT_EQ(interior_cell(w, 0, 0), mk(' ', 0x1E));
    EXPECT_EQ(interior_cell(w, 9, 2), mk(' ', 0x1E));
    EXPECT_EQ(image_cell(w, 0, 0), mk(0xC9, 0x4F)); // border untouched

    ASSERT_EQ(display_window(w, 0, 0, 1), 0);
    // With no set passed, the one attached earlier stays in use, and the new colours are written
    // into the caller's own structure.
    clear_window(w, nullptr, 2, 7, '.');
    EXPECT_EQ(colors.fc, 2);
    EXPECT_EQ(colors.bc, 7);
    EXPECT_EQ(screen_cell(1, 1), mk('.', 0x72)); // shown at once

    w_printc(w, 2, 1, 0, 7, 'Q');
    // Recolouring replaces only the attribute byte, so the Q and the dots survive; the border lies
    // outside the interior and keeps 0x4F.
    recolor_window(w, 15, 0);
    EXPECT_EQ(colors.fc, 15);
    EXPECT_EQ(screen_cell(2, 1), mk('Q', 0x0F));
    EXPECT_EQ(screen_cell(3, 1), mk('.', 0x0F));
    EXPECT_EQ(screen_cell(0, 0), mk(0xC9, 0x4F));
}

TEST_F(Windows, ClsClearsTheScreenOnly) {
    preserve();
    WINDOW *a = filled(10, 3, 'A', 0x17);
    ASSERT_EQ(display_window(a, 3, 3, 1), 0);
    // Pass 0 writes to video memory directly, pass 1 sets SNOW and pass 2 sets BIOS; cls sends
    // both of the latter through the video service.
    for (int path = 0; path < 3; ++path) {
        BIOS = path == 2;
        SNOW = path == 1;
        cls(14, 1);
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; c += 7)
                ASSERT_EQ(screen_cell(c, r), mk(' ', 0x1E)) << path;
        // Windows and the map are untouched: drawing brings them back.
        BIOS = SNOW = 0;
        // Redrawing one window restores its own cells only, so 0,0 stays blank.
        w_write_(a);
        EXPECT_EQ(screen_cell(4, 4), mk('A', 0x17));
        EXPECT_EQ(screen_cell(0, 0), mk(' ', 0x1E));
    }
}

TEST_F(Windows, CursorInsideTheInterior) {
    preserve();
    WINDOW *w = filled(20, 6, ' ', 0x07);
    BORDER bd{7, 0, 'S', 'S'};
    SHADOW sh{1, 0x08, ' '};
    shadow_window(w, &sh, -1, -1, -1);
    border_window(w, &bd, -1, -1, -1, -1);
    int col = -1, row = -1;
    // A known starting place shows that w_cursor on a hidden window leaves the screen's cursor
    // alone.
    cursorx(0, 0, 0);
    w_cursor(w, 3, 2); // hidden: only recorded
    EXPECT_EQ(w->cursor_col, 3u);
    EXPECT_EQ(w->cursor_row, 2u);
    get_cursor_position(&col, &row);
    EXPECT_EQ(col, 0);
    EXPECT_EQ(row, 0);
    ASSERT_EQ(display_window(w, 10, 4, 1), 0);
    w_cursor(w, 3, 2);
    get_cursor_position(&col, &row);
    // The shadow column and the border column on the left each shift the interior by one: 10 + 3 +
    // 1 + 1 = 15. The row works the same way and gives 8.
    EXPECT_EQ(col, 10 + 3 + 1 + 1);
    EXPECT_EQ(row, 4 + 2 + 1 + 1);
}

// The three output paths give the same cells.
TEST_F(Windows, OutputPathsAgree) {
    std::vector<uint16_t> expected;
    for (int path = 0; path < 3; ++path) {
        // Each pass starts from a reset library and a redrawn background, so nothing from the
        // previous path can make the pictures agree. The pause hook is installed again after the
        // reset.
        reset_window_library();
        wl::pause = counting_pause;
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c)
                put_cell(video.write_addr + 2 * (r * 80 + c), backdrop(c, r));
        preserve();
        BIOS = path == 2;
        SNOW = path == 1;
        BORDER bd{15, 4, 'D', 'D'};
        SHADOW sh{4, 0x08, ' '};
        WINDOW *a = filled(30, 8, 'A', 0x17);
        shadow_window(a, &sh, -1, -1, -1);
        border_window(a, &bd, -1, -1, -1, -1);
        WINDOW *b = filled(20, 5, 'B', 0x2F); // slot 1 without shadow: whole rows
        WINDOW *c = filled(6, 3, 'C', 0x3F);
        ASSERT_EQ(display_window(a, 5, 3, 1), 0);
        ASSERT_EQ(display_window(b, 20, 6, 1), 0);
        // Slot 2 puts this window under the second and over the first, which moves to 3. Hiding
        // the second then has to uncover cells of two windows and the background.
        ASSERT_EQ(display_window(c, 30, 8, 2), 0);
        w_prints(a, 1, 1, 14, 1, "title");
        ASSERT_EQ(hide_window(b), 0);
        std::vector<uint16_t> got;
        for (int r = 0; r < 25; ++r)
            for (int col = 0; col < 80; ++col)
                got.push_back(screen_cell(col, r));
        BIOS = SNOW = 0;
        if (path == 0) {
            // The direct path is the reference, and three cells worked out by hand keep the
            // comparison from passing on a picture that is wrong in all passes.
            expected = got;
            EXPECT_EQ(screen_cell(6, 4), mk('t', 0x1E));
            EXPECT_EQ(screen_cell(31, 9), mk('C', 0x3F));
            EXPECT_EQ(screen_cell(5, 3), mk(0xC9, 0x4F));
        } else {
            EXPECT_EQ(got, expected) << "path " << path;
        }
    }
}

// The priority field describes the current write page only. Neither window is shown on page 1, so
// both read 0 there, and returning to page 0 brings back 1 and 255.
TEST_F(Windows, WritePageSwitchesPriorities) {
    preserve();
    WINDOW *a = filled(10, 3, 'A', 0x17);
    ASSERT_EQ(display_window(a, 0, 0, 1), 0);
    set_write_page(1);
    EXPECT_EQ(a->priority, 0);
    EXPECT_EQ(W0->priority, 0);
    set_write_page(0);
    EXPECT_EQ(a->priority, 1);
    EXPECT_EQ(W0->priority, 255);
    EXPECT_EQ(hide_window(a), 0);
}
