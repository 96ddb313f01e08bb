// Borders, shadows and the opening effects with their step counts.
#include "window_fixture.h"

#include <string>
#include <vector>

using namespace win_test;

using Borders = Screen;

TEST(BoxChars, SelectorsPickTheSets) {
    struct Case {
        int hch, vch;
        std::vector<int> set;
    } cases[] = {
        {'d', 'd', {0xC9, 0xCD, 0xBB, 0xBA, 0xBC, 0xC8}},
        {'D', 'S', {0xD5, 0xCD, 0xB8, 0xB3, 0xBE, 0xD4}},
        {'s', 's', {0xDA, 0xC4, 0xBF, 0xB3, 0xD9, 0xC0}},
        {'S', 'd', {0xD6, 0xC4, 0xB7, 0xBA, 0xBD, 0xD3}},
        {'*', '|', {'*', '*', '*', '|', '*', '*'}},
        {'#', 'D', {'#', '#', '#', 'D', '#', '#'}},
    };
    for (const auto &c : cases) {
        // The six characters run clockwise from the top-left corner with each side given once:
        // top-left, horizontal, top-right, vertical, bottom-right, bottom-left. D and S in either
        // case choose the line style per direction. Any other hch serves as itself for the corners
        // too, and the vch beside it is then taken literally, so '#' with 'D' gives a vertical
        // side made of the letter D.
        const unsigned char *box = select_boxchar_(c.hch, c.vch);
        std::vector<int> got(box, box + 6);
        EXPECT_EQ(got, c.set) << char(c.hch) << char(c.vch);
    }
}

TEST_F(Borders, DoubleBorder40x10In15On4) {
    preserve();
    WINDOW *w = filled(40, 10, 'i', 0x07);
    BORDER bd{0, 0, 0, 0};
    // The record starts at zero and the arguments are written back into it, which is why bd can be
    // checked afterwards.
    border_window(w, &bd, 'D', 'D', 15, 4);
    EXPECT_EQ(bd.fc, 15u);
    EXPECT_EQ(bd.bc, 4u);
    EXPECT_EQ(bd.hch, unsigned('D'));
    EXPECT_EQ(bd.vch, unsigned('D'));
    EXPECT_EQ(w->bw, 38u);
    EXPECT_EQ(w->bh, 8u);
    // The border takes one cell on each side, so the interior shrinks from 40 x 10 to 38 x 8 and
    // begins one row (40 cells) and one column into the buffer.
    EXPECT_EQ(w->p_wbuf, w->ptr + 40 + 1);
    EXPECT_EQ(w->inc, 2);
    ASSERT_EQ(display_window(w, -1, -1, 1), 0);
    // A position of -1 centres the window on the 80 x 25 screen: (80 - 40) / 2 = 20 and (25 - 10)
    // / 2 = 7, rounded down.
    const int L = 20, T = 7;
    // The background is in the high four bits and the foreground in the low four: 4 and 15 give
    // 0x4F.
    const uint16_t a = 0x4F;
    for (int c = 0; c < 40; ++c) {
        int top = c == 0 ? 0xC9 : c == 39 ? 0xBB : 0xCD;
        int bottom = c == 0 ? 0xC8 : c == 39 ? 0xBC : 0xCD;
        EXPECT_EQ(screen_cell(L + c, T), mk(top, a)) << c;
        EXPECT_EQ(screen_cell(L + c, T + 9), mk(bottom, a)) << c;
    }
    for (int r = 1; r <= 8; ++r) {
        EXPECT_EQ(screen_cell(L, T + r), mk(0xBA, a)) << r;
        EXPECT_EQ(screen_cell(L + 39, T + r), mk(0xBA, a)) << r;
        EXPECT_EQ(screen_cell(L + 1, T + r), mk('i', 0x07)) << r;
        EXPECT_EQ(screen_cell(L + 38, T + r), mk('i', 0x07)) << r;
    }
}

TEST_F(Borders, SecondBorderRecoloursAndKeepsTheInterior) {
    preserve();
    WINDOW *w = filled(10, 5, 'i', 0x07);
    BORDER bd{15, 4, 'D', 'D'};
    border_window(w, &bd, -1, -1, -1, -1);
    ASSERT_EQ(display_window(w, 0, 0, 1), 0);
    border_window(w, nullptr, 'S', 'S', 14, 1); // shown at once
    // A second border replaces the first in the same cells. The interior stays at 10 - 2 by 5 - 2
    // and does not shrink again.
    EXPECT_EQ(w->bw, 8u);
    EXPECT_EQ(w->bh, 3u);
    EXPECT_EQ(w->p_wbuf, w->ptr + 10 + 1);
    EXPECT_EQ(screen_cell(0, 0), mk(0xDA, 0x1E));
    EXPECT_EQ(screen_cell(9, 4), mk(0xD9, 0x1E));
    EXPECT_EQ(screen_cell(1, 1), mk('i', 0x07));
    border_window(w, nullptr, -1, -1, -1, -1); // repeats the last one
    EXPECT_EQ(screen_cell(5, 0), mk(0xC4, 0x1E));
    // Each border_window call adds two to the change count, and this is the third call on the
    // window.
    EXPECT_EQ(w->inc, 6);
}

TEST_F(Borders, ShadowTypesPlaceShadowBorderAndInterior) {
    struct Case {
        int type;
        int border_col, border_row; // top-left of the border
        std::vector<std::pair<int, int>> shadow_cells, clear_cells;
    } cases[] = {
        {1, 1, 1, {{0, 0}, {8, 0}, {0, 4}}, {{9, 0}, {0, 5}}},
        {2, 0, 1, {{1, 0}, {9, 0}, {9, 4}}, {{0, 0}, {9, 5}}},
        {3, 1, 0, {{0, 5}, {8, 5}, {0, 1}}, {{9, 5}}},
        {4, 0, 0, {{9, 1}, {9, 5}, {1, 5}}, {{0, 5}}},
    };
    for (const auto &c : cases) {
        WINDOW *w = filled(10, 6, '.', 0x07);
        SHADOW sh{0, 0, 0};
        BORDER bd{15, 4, 'S', 'S'};
        // The shadow has to be placed before the border: it takes one row and one column of the 10
        // x 6 window, and the border then goes round the remaining 9 x 5, leaving 7 x 3 inside.
        // With type 1 the shadow lies along the top and left, so the border runs from (1, 1) to
        // (9, 5).
        EXPECT_EQ(shadow_window(w, &sh, c.type, 0x108, 0xB1), 0);
        EXPECT_EQ(sh.type, c.type);
        EXPECT_EQ(sh.color, 0x08u); // low byte kept
        EXPECT_EQ(sh.ch, 0xB1u);
        EXPECT_EQ(w->inc, 1);
        border_window(w, &bd, -1, -1, -1, -1);
        EXPECT_EQ(w->bw, 7u) << c.type;
        EXPECT_EQ(w->bh, 3u) << c.type;
        EXPECT_EQ(w->p_wbuf, w->ptr + (c.border_row + 1) * 10 + c.border_col + 1) << c.type;
        EXPECT_EQ(image_cell(w, c.border_col, c.border_row), mk(0xDA, 0x4F)) << c.type;
        EXPECT_EQ(image_cell(w, c.border_col + 8, c.border_row + 4), mk(0xD9, 0x4F)) << c.type;
        for (auto [col, row] : c.shadow_cells)
            EXPECT_EQ(image_cell(w, col, row), mk(0xB1, 0x08))
                << c.type << ":" << col << "," << row;
        // The shadow is an L one cell thick, shifted against the bordered part, so the corners it
        // does not reach keep the window's own fill. For type 1 these are (9, 0) and (0, 5).
        for (auto [col, row] : c.clear_cells)
            EXPECT_EQ(image_cell(w, col, row), mk('.', 0x07)) << c.type << ":" << col << "," << row;
        free_window_memory(&w);
    }
}

TEST_F(Borders, ShadowRecordRepeatsAndBadTypeChangesNothing) {
    SHADOW sh{4, 0x70, '#'};
    WINDOW *w = filled(6, 4, '.', 0x07);
    // For the type and the colour -1 means the value already in the record, here 4 and 0x70, but
    // for the character it does not: the '#' is lost.
    shadow_window(w, &sh, -1, -1, -1);
    EXPECT_EQ(sh.ch, unsigned(' ')); // -1 is a space
    EXPECT_EQ(image_cell(w, 5, 1), mk(' ', 0x70));
    WINDOW *v = filled(6, 4, '.', 0x07);
    SHADOW bad{9, 0x70, '#'};
    // An unknown type is not reported as an error. The call returns 0, so only the untouched
    // window shows that nothing was drawn.
    EXPECT_EQ(shadow_window(v, &bad, -1, -1, -1), 0);
    EXPECT_EQ(v->p_shadow, nullptr);
    EXPECT_EQ(v->bw, 6u);
    EXPECT_EQ(v->inc, 0);
}

// Steps of every effect for a 40 x 10 window at (20, 6), with a pause each.
TEST_F(Borders, ExplodeStepCounts) {
    struct Case {
        int effect, steps;
    } cases[] = {{-1, 20}, {0, 20}, {1, 40}, {2, 40}, {3, 40}, {4, 40}, {5, 21}, {6, 40}, {7, 40}};
    for (const auto &c : cases) {
        preserve();
        WINDOW *w = filled(40, 10, 'e', 0x1E);
        BORDER bd{15, 4, 'D', 'D'};
        border_window(w, &bd, -1, -1, -1, -1);
        // The counter adds up over calls, so it has to start again for each effect.
        pauses = 0;
        ASSERT_EQ(explode_window(w, 20, 6, c.effect, 0.01, 1), 0);
        EXPECT_EQ(pauses, c.steps) << "effect " << c.effect;
        EXPECT_DOUBLE_EQ(last_delay, 0.01);
        EXPECT_EQ(w->priority, 1);
        EXPECT_EQ(w->on_page[0], 1);
        // Every cell has been drawn.
        for (int r = 0; r < 10; ++r)
            for (int col = 0; col < 40; ++col)
                ASSERT_EQ(screen_cell(20 + col, 6 + r), image_cell(w, col, r))
                    << "effect " << c.effect << " at " << col << "," << r;
        // These two cells lie just left of the top-left corner and just right of the bottom-right
        // one (20 + 40 = 60, 6 + 9 = 15), so an effect that draws one column too far is caught.
        EXPECT_EQ(screen_cell(19, 6), backdrop(19, 6));
        EXPECT_EQ(screen_cell(60, 15), backdrop(60, 15));
        ASSERT_EQ(hide_window(w), 0);
        free_window_memory(&w);
    }
}

TEST_F(Borders, ExplodeStepCountsFollowTheSize) {
    // Other shapes: tall, one column, odd sizes.
    struct Case {
        int w, h;
    } sizes[] = {{7, 13}, {3, 1}, {1, 5}, {11, 4}};
    for (const auto &s : sizes) {
        // The formulas behind the fixed counts of the previous test. For 7 x 13 they give 13 steps
        // for effects 1 to 4, max(4, 4) = 4 for effect 5, 7 for effects 6 and 7, and max(7, 4) = 7
        // for the effects from the centre.
        auto expect = [&](int effect) {
            int W = s.w, H = s.h;
            if (effect >= 1 && effect <= 4) return std::max(W, H);
            if (effect == 5) return std::max(W - W / 2, W / 2 + 1);
            if (effect == 6 || effect == 7) return W;
            return std::max(H / 2 + 1, W - W / 2);
        };
        for (int effect = -1; effect <= 7; ++effect) {
            preserve();
            WINDOW *w = filled(s.w, s.h, 'e', 0x1E);
            pauses = 0;
            // A delay of 0 still calls the pause routine once per step, so the steps can be
            // counted without waiting.
            ASSERT_EQ(explode_window(w, 2, 2, effect, 0, 1), 0);
            EXPECT_EQ(pauses, expect(effect)) << s.w << "x" << s.h << " effect " << effect;
            bool centre = effect < 1;
            if (!(centre && s.h == 1 && s.w <= 2)) { // open for such slivers
                for (int r = 0; r < s.h; ++r)
                    for (int col = 0; col < s.w; ++col)
                        EXPECT_EQ(screen_cell(2 + col, 2 + r), mk('e', 0x1E))
                            << s.w << "x" << s.h << " effect " << effect;
            }
            hide_window(w);
            free_window_memory(&w);
        }
    }
}

TEST_F(Borders, EffectFiveStartsAtTheCentreColumn) {
    preserve();
    WINDOW *w = filled(40, 10, 'e', 0x1E);
    std::vector<std::string> first_step;
    // Static, because the lambda below captures nothing and can reach only variables of static
    // duration; the clear keeps a repeated run from seeing old entries.
    static std::vector<int> drawn_columns;
    drawn_columns.clear();
    on_pause = [](int step) {
        if (step != 0) return;
        for (int c = 0; c < 80; ++c)
            if (screen_cell(c, 10) == mk('e', 0x1E)) drawn_columns.push_back(c);
    };
    ASSERT_EQ(explode_window(w, 20, 6, 5, 0.01, 1), 0);
    // The centre is 20 + 40 / 2 = 40. From there 21 columns remain to the left edge, itself
    // included, and 20 to the right, so the longer side sets the 21 steps.
    EXPECT_EQ(drawn_columns, std::vector<int>{40});
    EXPECT_EQ(pauses, 21);
}

TEST_F(Borders, ExplodeNeverPaintsOverWindowsAbove) {
    preserve();
    WINDOW *top = filled(10, 4, 'T', 0x70);
    ASSERT_EQ(display_window(top, 25, 8, 1), 0);
    WINDOW *w = filled(40, 10, 'e', 0x1E);
    // Priority 2 puts this window behind the one shown with priority 1, which covers columns 25 to
    // 34 and rows 8 to 11.
    ASSERT_EQ(explode_window(w, 20, 6, -1, 0, 2), 0);
    EXPECT_EQ(screen_cell(26, 9), mk('T', 0x70));
    EXPECT_EQ(screen_cell(21, 7), mk('e', 0x1E));
    // A window that is already on the screen is refused, and its recorded position stays as it
    // was.
    EXPECT_EQ(explode_window(w, 0, 0, 1, 0, 1), -1);
    EXPECT_EQ(w->sfcol, 20);
}

TEST_F(Borders, ExplodeWithBiosDoesNotPause) {
    preserve();
    BIOS = 1;
    WINDOW *w = filled(12, 5, 'e', 0x1E);
    ASSERT_EQ(explode_window(w, -1, -1, 5, 0.5, 1), 0);
    // BIOS is a global switch, so it goes back to 0 right after the call, before the checks.
    BIOS = 0;
    EXPECT_EQ(pauses, 0);
    EXPECT_EQ(w->sfcol, 34);
    EXPECT_EQ(w->sfrow, 10);
    EXPECT_EQ(screen_cell(34, 10), mk('e', 0x1E));
    EXPECT_EQ(screen_cell(45, 14), mk('e', 0x1E));
}

TEST_F(Borders, ExplodePausesThroughMsDelayByDefaultButNotUnseen) {
    preserve();
    // With no routine set, explode_window has to install ms_delay itself, which the check after
    // the call confirms.
    wl::pause = nullptr;
    WINDOW *w = filled(10, 4, 'e', 0x1E);
    uint64_t before = pc_monotonic_ms();
    ASSERT_EQ(explode_window(w, 0, 0, 6, 0.05, 1), 0);
    EXPECT_EQ(wl::pause, &ms_delay);
    // Without a terminal nobody sees the ten steps of 50 ms: no time goes.
    EXPECT_EQ(pc_monotonic_ms() - before, 0u);
    EXPECT_EQ(screen_cell(0, 0), mk('e', 0x1E));
}
