// The writer's output read back by a real terminal emulator and compared with
// video memory cell by cell, colours and cursor included.
#include "pc/cp437.h"
#include "pc/term_writer.h"
#include "vterm_screen.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr int COLS = 80, ROWS = 25;

struct Page {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(COLS * ROWS * 2, 0);
    void put(int col, int row, uint16_t cell) {
        bytes[2 * (row * COLS + col)] = static_cast<uint8_t>(cell);
        bytes[2 * (row * COLS + col) + 1] = static_cast<uint8_t>(cell >> 8);
    }
    void text(int col, int row, uint8_t attr, const char *s) {
        for (int i = 0; s[i]; ++i)
            put(col + i, row, static_cast<uint16_t>(attr << 8 | static_cast<uint8_t>(s[i])));
    }
    void fill(uint16_t cell) {
        for (int r = 0; r < ROWS; ++r)
            for (int c = 0; c < COLS; ++c)
                put(c, r, cell);
    }
};

WriterCaps xterm_caps(bool colors16) {
    WriterCaps c;
    c.colors16 = colors16;
    c.cursor_hide = "\033[?25l";
    c.cursor_show = "\033[?25h";
    c.shape_underline = "\033[3 q";
    c.shape_block = "\033[1 q";
    return c;
}

FrameView view_of(const Page &p, bool mono = false, bool blinking = true) {
    return FrameView{p.bytes.data(), COLS, ROWS, mono, blinking, true, 0, 24, 6, 7};
}

// Every byte the writer sends is printable UTF-8 or part of an escape
// sequence: no raw control byte whatever video memory holds.
void expect_no_control_bytes(const std::string &out) {
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t b = static_cast<uint8_t>(out[i]);
        ASSERT_TRUE(b >= 0x20 || b == 0x1B) << "control byte " << int(b) << " at " << i;
        ASSERT_NE(b, 0x7F) << "DEL at " << i;
    }
}

struct Rig {
    TermShown shown;
    VtScreen vt{ROWS, COLS};
    WriterCaps caps;
    std::string last;
    explicit Rig(bool colors16 = true) : caps(xterm_caps(colors16)) {}
    void frame(const FrameView &v) {
        last.clear();
        writer_frame(shown, caps, v, last);
        vt.feed(last);
    }
};

TEST(Writer, EveryCodeAndAttributeShowsAsOnThePc) {
    // 2000 cells: every character code and every attribute, in many pairs.
    Page p;
    for (int i = 0; i < COLS * ROWS; ++i)
        p.put(i % COLS, i / COLS,
              static_cast<uint16_t>((i % 256) << 8 | ((i * 3 + i / 256) % 256)));
    for (bool colors16 : {true, false})
        for (bool blinking : {true, false})
            for (bool mono : {false, true}) {
                SCOPED_TRACE(testing::Message() << "colors16 " << colors16 << " blinking "
                                                << blinking << " mono " << mono);
                Rig rig(colors16);
                rig.frame(view_of(p, mono, blinking));
                expect_no_control_bytes(rig.last);
                EXPECT_EQ(
                    compare_screen(rig.vt, p.bytes.data(), COLS, ROWS, mono, blinking, colors16),
                    "");
            }
}

TEST(Writer, CodePageGlyphs) {
    EXPECT_EQ(cp437_to_unicode(0x00), U' ');
    EXPECT_EQ(cp437_to_unicode(0x01), U'☺');
    EXPECT_EQ(cp437_to_unicode(0x1F), U'▼');
    EXPECT_EQ(cp437_to_unicode(0x7F), U'⌂');
    EXPECT_EQ(cp437_to_unicode(0x80), U'Ç');
    EXPECT_EQ(cp437_to_unicode(0xB3), U'│');
    EXPECT_EQ(cp437_to_unicode(0xC9), U'╔');
    EXPECT_EQ(cp437_to_unicode(0xDB), U'█');
    EXPECT_EQ(cp437_to_unicode(0xE1), U'ß');
    EXPECT_EQ(cp437_to_unicode(0xFE), U'■');
    // Every code has a glyph of its own (but NUL and blank, NBSP).
    for (int a = 1; a < 256; ++a)
        for (int b = a + 1; b < 256; ++b)
            ASSERT_NE(cp437_to_unicode(static_cast<uint8_t>(a)),
                      cp437_to_unicode(static_cast<uint8_t>(b)))
                << a << " " << b;
    for (int c = 1; c < 256; ++c)
        EXPECT_EQ(cp437_from_unicode(cp437_to_unicode(static_cast<uint8_t>(c))), c);
}

TEST(Writer, OnlyChangedCellsAreSent) {
    Rig rig;
    Page p;
    p.fill(0x1720);
    rig.frame(view_of(p));
    rig.frame(view_of(p));
    EXPECT_EQ(rig.last, "") << "nothing changed, nothing sent";

    // One cell: a move, one SGR, the glyph, the cursor back.
    p.put(40, 12, 0x4F41);
    rig.frame(view_of(p));
    EXPECT_EQ(rig.last, "\033[13;41H\033[97;41mA\033[25H");
    EXPECT_EQ(compare_screen(rig.vt, p.bytes.data(), COLS, ROWS, false, true, true), "");

    // A run of cells in one colour: one move, one SGR, the glyphs in a row.
    p.text(10, 3, 0x1E, "Please Stand By");
    rig.frame(view_of(p));
    EXPECT_EQ(rig.last, "\033[4;11H\033[93;44mPlease Stand By\033[25H");

    // Two changes on one row far apart: CHA; close together: the cells
    // between are sent again instead of a move.
    p.put(2, 5, 0x1E41);
    p.put(3, 5, 0x1E58);
    p.put(70, 5, 0x1E42);
    rig.frame(view_of(p));
    EXPECT_EQ(rig.last, "\033[6;3HAX\033[71GB\033[25H");
    p.put(2, 5, 0x1E43);
    p.put(4, 5, 0x1E44);
    rig.frame(view_of(p));
    EXPECT_EQ(rig.last, "\033[6;3HCXD\033[25H") << "the gap cell is sent again";
    // A gap in another colour is not.
    p.put(3, 5, 0x1758);
    rig.frame(view_of(p));
    p.put(2, 5, 0x1E41);
    p.put(4, 5, 0x1E42);
    rig.frame(view_of(p));
    EXPECT_EQ(rig.last, "\033[6;3H\033[93mA\033[5GB\033[25H");
    EXPECT_EQ(compare_screen(rig.vt, p.bytes.data(), COLS, ROWS, false, true, true), "");
}

TEST(Writer, RandomFramesStayInStep) {
    std::mt19937 rng(437);
    for (bool mono : {false, true}) {
        Rig rig(!mono);
        Page p;
        for (int frame = 0; frame < 60; ++frame) {
            const int changes = frame % 10 == 0 ? 2000 : static_cast<int>(rng() % 40);
            for (int k = 0; k < changes; ++k) {
                const int i = static_cast<int>(rng() % (COLS * ROWS));
                p.put(i % COLS, i / COLS, static_cast<uint16_t>(rng() & 0xFFFF));
            }
            FrameView v = view_of(p, mono);
            v.cursor_col = static_cast<int>(rng() % COLS);
            v.cursor_row = static_cast<int>(rng() % ROWS);
            rig.frame(v);
            expect_no_control_bytes(rig.last);
            ASSERT_EQ(compare_screen(rig.vt, p.bytes.data(), COLS, ROWS, mono, true, !mono), "")
                << "frame " << frame;
            const VTermPos pos = rig.vt.cursor();
            ASSERT_EQ(pos.col, v.cursor_col);
            ASSERT_EQ(pos.row, v.cursor_row);
        }
    }
}

TEST(Writer, CursorPlaceAndShape) {
    Rig rig;
    Page p;
    p.fill(0x0720);
    struct Case {
        int col, row, start, end;
        bool visible;
        bool shown;
        int shape;
    };
    const Case cases[] = {
        {5, 3, 6, 7, true, true, VTERM_PROP_CURSORSHAPE_UNDERLINE},
        {6, 3, 0, 7, true, true, VTERM_PROP_CURSORSHAPE_BLOCK},
        {6, 3, 4, 7, true, true, VTERM_PROP_CURSORSHAPE_BLOCK},       // insert: half height
        {7, 4, 12, 13, true, true, VTERM_PROP_CURSORSHAPE_UNDERLINE}, // monochrome lines
        {7, 4, 6, 7, false, false, 0},                                // hidden by the CRTC
        {7, 4, 0x26, 7, true, false, 0},                              // start line bit 5
        {7, 4, 7, 6, true, false, 0},                                 // start after end
        {80, 4, 6, 7, true, false, 0},                                // off the screen
        {79, 24, 6, 7, true, true, VTERM_PROP_CURSORSHAPE_UNDERLINE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.col << "," << c.row << " " << c.start << "-" << c.end);
        FrameView v = view_of(p);
        v.cursor_col = c.col;
        v.cursor_row = c.row;
        v.cursor_start = c.start;
        v.cursor_end = c.end;
        v.cursor_visible = c.visible;
        rig.frame(v);
        EXPECT_EQ(rig.vt.cursor_visible, c.shown);
        if (c.shown) {
            EXPECT_EQ(rig.vt.cursor_shape, c.shape);
            EXPECT_EQ(rig.vt.cursor().col, c.col);
            EXPECT_EQ(rig.vt.cursor().row, c.row);
        }
    }
}

TEST(Writer, BlankPageAndChangeOfModeRedrawEverything) {
    Rig rig;
    Page p;
    p.text(0, 0, 0x07, "Hello");
    rig.frame(view_of(p));
    // A switch to monochrome attributes redraws all cells in their new look.
    p.put(0, 1, 0x0141);
    rig.frame(view_of(p, true));
    EXPECT_EQ(compare_screen(rig.vt, p.bytes.data(), COLS, ROWS, true, true, false), "");
    writer_reset(rig.shown);
    rig.frame(view_of(p, true));
    EXPECT_NE(rig.last.find("\033[H\033[2J"), std::string::npos) << "a reset frame clears first";
    EXPECT_EQ(compare_screen(rig.vt, p.bytes.data(), COLS, ROWS, true, true, false), "");
}

TEST(Writer, PlainTextOfWhatStaysOnScreen) {
    Page p;
    p.fill(0x0700);
    // A framed message box with a shadow, a hidden cell and plain text.
    for (int c = 20; c < 60; ++c) {
        p.put(c, 6, 0x4FCD);
        p.put(c, 9, 0x4FCD);
    }
    p.put(20, 7, 0x4FBA);
    p.put(59, 7, 0x4FBA);
    p.text(24, 7, 0x4F, "The Ending Time  You Requested");
    p.put(60, 7, 0x08B2);
    p.text(2, 12, 0x44, "invisible");
    p.text(0, 20, 0x0C, "GTPATH not set");
    p.put(30, 20, 0x0CE1);
    const std::string text = writer_plain_text(view_of(p));
    EXPECT_EQ(text, "The Ending Time  You Requested\nGTPATH not set                ß\n");
    // Monochrome: invisible 00h.
    Page m;
    m.text(0, 0, 0x00, "hidden");
    m.text(0, 1, 0x70, "reverse");
    EXPECT_EQ(writer_plain_text(view_of(m, true)), "reverse\n");
}

} // namespace
