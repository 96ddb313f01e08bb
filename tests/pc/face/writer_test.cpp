// The writer's output read back by a real terminal emulator and compared with
// video memory cell by cell, colours and cursor included.
#include "pc/face/term_writer.h"
#include "pc/machine/cp437.h"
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
    c.wrap = true;
    c.cursor_hide = "\033[?25l";
    c.cursor_show = "\033[?25h";
    c.shape_underline = "\033[3 q";
    c.shape_block = "\033[1 q";
    return c;
}

FrameView view_of(const Page &p, bool mono = false, bool blinking = true) {
    return FrameView{p.bytes.data(), COLS, ROWS, mono, blinking, true, 0, 24, 6, 7};
}

// Every byte the writer sends is printable UTF-8, part of an escape
// sequence or one of the moves CR, LF and BS: no other control byte
// whatever video memory holds.
void expect_no_control_bytes(const std::string &out) {
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t b = static_cast<uint8_t>(out[i]);
        ASSERT_TRUE(b >= 0x20 || b == 0x1B || b == '\r' || b == '\n' || b == '\b')
            << "control byte " << int(b) << " at " << i;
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
    EXPECT_EQ(rig.last, "\033[6;3H\033[93mA\033[CB\033[25H");
    EXPECT_EQ(compare_screen(rig.vt, p.bytes.data(), COLS, ROWS, false, true, true), "");
}

TEST(Writer, CursorMovesAreTheShortest) {
    // Two cells far apart, then the cursor: CUP, or a move up or down (LF,
    // RI among them) with CHA, CR or a move sideways (BS among them),
    // whichever is shorter; a count of 1 left out. From a cursor waiting to
    // wrap, only CUP.
    struct Case {
        int a_row, a_col, b_row, b_col, cursor_row, cursor_col;
        const char *want;
    };
    const Case cases[] = {
        {5, 2, 5, 70, 24, 0, "\033[6;3HA\033[71GB\033[25H"}, // CHA over a tie
        {12, 40, 13, 38, 24, 0, "\033[13;41HA\n\b\b\bB\033[25H"},
        {5, 40, 6, 37, 24, 0, "\033[6;41HA\n\033[4DB\033[25H"}, // BS up to three
        {5, 40, 6, 41, 24, 0, "\033[6;41HA\nB\033[25H"},        // straight down
        {5, 40, 7, 41, 24, 0, "\033[6;41HA\n\nB\033[25H"},
        {5, 40, 8, 41, 24, 0, "\033[6;41HA\n\n\nB\033[25H"},
        {5, 40, 9, 41, 24, 0, "\033[6;41HA\033[4BB\033[25H"}, // CSI over a tie
        {5, 40, 7, 0, 24, 0, "\033[6;41HA\n\n\rB\033[25H"},
        {5, 40, 9, 0, 24, 0, "\033[6;41HA\033[10HB\033[25H"}, // CUP to a row start
        {12, 40, 13, 45, 24, 0, "\033[13;41HA\n\033[4CB\033[25H"},
        {12, 40, 20, 40, 24, 0, "\033[13;41HA\033[8B\bB\033[25H"},
        {12, 40, 13, 45, 12, 46, "\033[6DA\n\033[4CB\033M"}, // from the cursor, back up
        {12, 40, 13, 45, 13, 0, "\033M\033[41GA\n\033[4CB\r"},
        {0, 5, 0, 60, 0, 0, "\033[6GA\033[61GB\r"},
        {22, 40, 23, 40, 24, 41, "\033[2A\bA\n\bB\n"},           // LF onto the last row
        {3, 79, 4, 40, 24, 0, "\033[4;80HA\033[5;41HB\033[25H"}, // waiting to wrap
        {3, 5, 24, 79, 24, 0, "\033[4;6HA\033[25;80HB\033[25H"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.a_row << "," << c.a_col << " " << c.b_row << "," << c.b_col);
        Rig rig;
        Page p;
        p.fill(0x1E20);
        FrameView v = view_of(p);
        v.cursor_row = c.cursor_row;
        v.cursor_col = c.cursor_col;
        rig.frame(v);
        p.put(c.a_col, c.a_row, 0x1E41);
        p.put(c.b_col, c.b_row, 0x1E42);
        rig.frame(v);
        EXPECT_EQ(rig.last, c.want);
        EXPECT_EQ(compare_screen(rig.vt, p.bytes.data(), COLS, ROWS, false, true, true), "");
        EXPECT_EQ(rig.vt.cursor().row, c.cursor_row);
        EXPECT_EQ(rig.vt.cursor().col, c.cursor_col);
    }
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
    EXPECT_EQ(rig.last.find("\033[2J"), 3u) << "a reset frame clears first: " << rig.last;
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

namespace {

// A page of the kind the editor shows: a double box on black, text in it,
// blank rows above and below.
Page boxed_page() {
    Page p;
    p.fill(0x0720);
    for (int c = 2; c < 78; ++c) {
        p.put(c, 1, 0x1FCD);
        p.put(c, 22, 0x1FCD);
    }
    for (int r = 2; r < 22; ++r) {
        p.put(2, r, 0x1FBA);
        p.put(77, r, 0x1FBA);
        for (int c = 3; c < 77; ++c)
            p.put(c, r, 0x1E20);
    }
    p.put(2, 1, 0x1FC9);
    p.put(77, 1, 0x1FBB);
    p.put(2, 22, 0x1FC8);
    p.put(77, 22, 0x1FBC);
    p.text(30, 3, 0x1E, "Current Config: 1");
    p.text(10, 12, 0x4F, "Caf\x82 \x10 \xE1");
    return p;
}

// The control sequences (CSI) ending in `final`, and the parameters of
// every SGR.
int csi_count(const std::string &out, char final, std::vector<int> *sgr = nullptr) {
    int n = 0;
    for (size_t i = 0; i + 1 < out.size(); ++i) {
        if (out[i] != '\033' || out[i + 1] != '[') continue;
        size_t j = i + 2;
        while (j < out.size() && !(out[j] >= 0x40 && out[j] <= 0x7E))
            ++j;
        if (j < out.size() && out[j] == final) {
            ++n;
            if (sgr) {
                int v = 0;
                for (size_t k = i + 2; k <= j; ++k) {
                    if (out[k] >= '0' && out[k] <= '9') {
                        v = v * 10 + (out[k] - '0');
                    } else {
                        sgr->push_back(v);
                        v = 0;
                    }
                }
            }
        }
        i = j;
    }
    return n;
}

// The glyphs of `len` cells from (row, col), in UTF-8.
std::string cells(const VtScreen &vt, int row, int col, int len) {
    std::string s;
    for (int c = col; c < col + len; ++c) {
        char32_t ch = vt.cell(row, c).chars[0];
        uint8_t code = static_cast<uint8_t>(ch < 0x80 ? ch : 0);
        if (ch == 0) code = ' ';
        char g[4];
        if (code != 0 || ch < 0x80) {
            s.append(g, static_cast<size_t>(cp437_utf8(code, g)));
        } else {
            const int k = cp437_from_unicode(ch);
            s.append(g, static_cast<size_t>(cp437_utf8(static_cast<uint8_t>(k < 0 ? '?' : k), g)));
        }
    }
    return s;
}

size_t utf8_bytes(const Page &p) {
    size_t n = 0;
    for (size_t i = 0; i < p.bytes.size(); i += 2) {
        char g[4];
        n += static_cast<size_t>(cp437_utf8(p.bytes[i], g));
    }
    return n;
}

} // namespace

TEST(Writer, BackgroundIsErasedAndRunsRepeated) {
    const Page p = boxed_page();
    struct Case {
        bool bce, ech;
        Repeat rep;
    };
    for (const Case c : {Case{true, true, Repeat::any}, Case{true, false, Repeat::none},
                         Case{false, true, Repeat::any}, Case{false, false, Repeat::none}}) {
        SCOPED_TRACE(testing::Message()
                     << "bce " << c.bce << " ech " << c.ech << " rep " << static_cast<int>(c.rep));
        Rig rig;
        rig.caps.bce = c.bce;
        rig.caps.ech = c.ech;
        rig.caps.rep = c.rep;
        rig.frame(view_of(p));
        EXPECT_EQ(compare_screen(rig.vt, p.bytes.data(), COLS, ROWS, false, true, true), "");
        EXPECT_EQ(csi_count(rig.last, 'b') > 0, c.rep != Repeat::none);
        if (c.bce && c.rep != Repeat::none) {
            EXPECT_LT(rig.last.size(), utf8_bytes(p) / 2) << "a first frame of mostly background";
        }
        // The same frame again sends nothing; a box closed sends the blanks
        // back as erases and repeats.
        rig.frame(view_of(p));
        EXPECT_EQ(rig.last, "");
        Page q = p;
        for (int r = 1; r <= 22; ++r)
            for (int c2 = 2; c2 < 78; ++c2)
                q.put(c2, r, 0x0720);
        rig.frame(view_of(q));
        EXPECT_EQ(compare_screen(rig.vt, q.bytes.data(), COLS, ROWS, false, true, true), "");
        // Erasing fills with the background only where the terminal says so.
        EXPECT_EQ(csi_count(rig.last, 'K') + csi_count(rig.last, 'X') + csi_count(rig.last, 'J') >
                      0,
                  c.bce);
        if (c.bce) {
            EXPECT_LT(rig.last.size(), 200u);
        }
    }
}

TEST(Writer, CursorIsSentOnlyWhenItChanges) {
    Rig rig;
    Page p = boxed_page();
    FrameView v = view_of(p);
    v.cursor_col = 10;
    v.cursor_row = 5;
    rig.frame(v);
    EXPECT_NE(rig.last.find("\033[?25h"), std::string::npos);
    EXPECT_NE(rig.last.find("\033[3 q"), std::string::npos);
    // A large change and a move: neither visibility nor shape again.
    for (int r = 2; r < 22; ++r)
        p.text(3, r, 0x1E, "a line of text that fills much of the box, sent as one frame");
    v.cursor_col = 11;
    rig.frame(v);
    EXPECT_EQ(rig.last.find("\033[?25"), std::string::npos) << rig.last;
    EXPECT_EQ(rig.last.find(" q"), std::string::npos) << rig.last;
    EXPECT_EQ(compare_screen(rig.vt, p.bytes.data(), COLS, ROWS, false, true, true), "");
    // Insert mode: the shape alone; hidden: the visibility alone.
    v.cursor_start = 0;
    rig.frame(v);
    EXPECT_EQ(rig.last, "\033[1 q");
    v.cursor_visible = false;
    rig.frame(v);
    EXPECT_EQ(rig.last, "\033[?25l");
    rig.frame(v);
    EXPECT_EQ(rig.last, "");
    v.cursor_visible = true;
    rig.frame(v);
    EXPECT_EQ(rig.last, "\033[?25h") << "the block shape is still there";
    EXPECT_EQ(rig.vt.cursor_shape, VTERM_PROP_CURSORSHAPE_BLOCK);
}

TEST(Writer, CursorShapeFollowsTheCellHeight) {
    struct Case {
        int start, end, height;
        CursorLook look;
    };
    const Case cases[] = {
        {6, 7, 8, CursorLook::underline},
        {12, 15, 16, CursorLook::underline}, // VGA's scaled 6-7
        {7, 8, 16, CursorLook::underline},
        {14, 15, 16, CursorLook::underline},
        {11, 13, 14, CursorLook::underline},
        {12, 13, 14, CursorLook::underline},
        {8, 15, 16, CursorLook::block},
        {4, 7, 8, CursorLook::block},
        {0, 7, 8, CursorLook::block},
        {7, 13, 14, CursorLook::block},
        {0x20, 7, 8, CursorLook::hidden},
        {7, 6, 8, CursorLook::hidden},
        {6, 7, 0, CursorLook::underline}, // height unknown: eight lines
    };
    for (const Case &c : cases)
        EXPECT_EQ(writer_cursor_look(c.start, c.end, c.height), c.look)
            << c.start << "-" << c.end << " of " << c.height;
}

TEST(Writer, BlanksShareAPenButNotUnderTheCursor) {
    Rig rig;
    Page p;
    p.fill(0x1720);
    rig.frame(view_of(p));
    // Blanks in yellow and in black on blue look alike: no pen change
    // between them; the one under the cursor keeps its own colour.
    p.text(10, 4, 0x1E, "A   ");
    p.text(14, 4, 0x10, "   B");
    FrameView v = view_of(p);
    v.cursor_col = 15;
    v.cursor_row = 4;
    rig.frame(v);
    EXPECT_EQ(compare_screen(rig.vt, p.bytes.data(), COLS, ROWS, false, true, true), "");
    EXPECT_EQ(rig.vt.cell(4, 15).fg.indexed.idx, 0) << "the cursor's cell in its own colour";
    EXPECT_LE(csi_count(rig.last, 'm'), 3) << rig.last;
}

namespace {

// A double-lined box in bright white on red, rows 4 to 13, columns 20 to 59.
void double_box(Page &p) {
    for (int r = 4; r < 14; ++r) {
        for (int c = 20; c < 60; ++c)
            p.put(c, r, r == 4 || r == 13 ? 0x4FCD : 0x4F20);
        p.put(20, r, r == 4 ? 0x4FC9 : r == 13 ? 0x4FC8 : 0x4FBA);
        p.put(59, r, r == 4 ? 0x4FBB : r == 13 ? 0x4FBC : 0x4FBA);
    }
}

} // namespace

TEST(Writer, SidesOfABoxGoDownTheirColumns) {
    // A box whose sides are in another pen than its text: each side drawn
    // down its column (LF and BS from cell to cell) spares every row two
    // pen changes.
    for (bool colors16 : {true, false}) {
        SCOPED_TRACE(colors16);
        Rig rig(colors16);
        Page p;
        p.fill(0x1E20);
        rig.frame(view_of(p));
        double_box(p);
        for (int r = 5; r < 13; ++r)
            p.text(23, r, 0x4E, "Text In Yellow Between The Sides");
        rig.frame(view_of(p));
        EXPECT_EQ(compare_screen(rig.vt, p.bytes.data(), COLS, ROWS, false, true, colors16), "");
        EXPECT_NE(rig.last.find("\xE2\x95\x91\n\b\xE2\x95\x91"), std::string::npos) << rig.last;
        EXPECT_LE(csi_count(rig.last, 'm'), 3) << rig.last;
    }
}

TEST(Writer, ARunPutOffGoesOnOverBlanksEitherPenShows) {
    // Words in black among bold white on blue, row under row: the words
    // and the blanks between them are one run for the later pass, which
    // changes pens once for all the rows instead of twice in each.
    Rig rig(false);
    Page p;
    p.fill(0x1720);
    rig.frame(view_of(p));
    for (int r = 5; r < 9; ++r) {
        for (int c = 10; c < 70; ++c)
            p.put(c, r, 0x1FCD);
        p.text(30, r, 0x10, "Page 1 of 2");
    }
    rig.frame(view_of(p));
    EXPECT_EQ(compare_screen(rig.vt, p.bytes.data(), COLS, ROWS, false, true, false), "");
    EXPECT_LE(csi_count(rig.last, 'm'), 3) << rig.last;
}

TEST(Writer, AWordInAPenOfItsOwnStaysInItsRow) {
    // The box's title in black on its white frame, a shadow down its right:
    // the shadow is drawn in a later pass, but the title, which a later
    // pass would change pens for on its own, stays in its row.
    Rig rig(false);
    Page p;
    p.fill(0x1E20);
    rig.frame(view_of(p));
    double_box(p);
    for (int r = 4; r < 14; ++r) {
        p.put(60, r, 0x10DB);
        p.put(61, r, 0x1EC4);
    }
    p.text(22, 4, 0x40, "Page 1 of 2");
    for (int r = 5; r < 13; ++r)
        p.text(23, r, 0x4E, "Text In Yellow Between The Sides");
    p.text(30, 9, 0x5F, "MAGENTA");
    rig.frame(view_of(p));
    EXPECT_EQ(compare_screen(rig.vt, p.bytes.data(), COLS, ROWS, false, true, false), "");
    EXPECT_NE(rig.last.find("\033[22;30mPage 1 of 2\033[1;37m"), std::string::npos) << rig.last;
}

TEST(Writer, BlanksAtARowEndTakeThePenOfTheNextRowsGlyph) {
    // Blanks in red from one row into the next, then yellow text: the
    // blanks are drawn in the text's pen, one change instead of two.
    Rig rig;
    Page p;
    p.fill(0x1E20);
    rig.frame(view_of(p));
    p.text(74, 5, 0x6F, "AB");
    p.text(76, 5, 0x4F, "    ");
    p.text(0, 6, 0x4F, "  ");
    p.text(2, 6, 0x4E, "Yellow");
    rig.frame(view_of(p));
    EXPECT_EQ(compare_screen(rig.vt, p.bytes.data(), COLS, ROWS, false, true, true), "");
    EXPECT_EQ(csi_count(rig.last, 'm'), 2) << rig.last;
}

TEST(Writer, LineDrawingAndAsciiCharsets) {
    const Page p = boxed_page();
    struct Case {
        Charset set;
        const char *on, *off, *enable;
        const char32_t corner, line, side; // what the terminal shows
    };
    const Case cases[] = {
        {Charset::acs, "\033(0", "\033(B", "", U'┌', U'─', U'│'},
        {Charset::acs, "\016", "\017", "\033)0", U'┌', U'─', U'│'}, // SO/SI, as screen and linux
        {Charset::ascii, "", "", "", U'+', U'=', U'|'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "charset " << int(c.set) << " on " << c.on[0] + 0);
        Rig rig;
        rig.caps.charset = c.set;
        rig.caps.acs_on = c.on;
        rig.caps.acs_off = c.off;
        for (const char *l = "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~"; *l; l += 2)
            rig.caps.acs_map[static_cast<uint8_t>(l[0])] = l[1];
        rig.vt.feed(c.enable);
        rig.frame(view_of(p));
        for (char ch : rig.last)
            ASSERT_LT(static_cast<uint8_t>(ch), 0x80) << "a byte beyond ASCII";
        EXPECT_EQ(rig.vt.cell(1, 2).chars[0], c.corner);
        EXPECT_EQ(rig.vt.cell(1, 3).chars[0], c.line);
        EXPECT_EQ(rig.vt.cell(2, 2).chars[0], c.side);
        EXPECT_EQ(rig.vt.cell(22, 77).chars[0], c.corner == U'+' ? U'+' : U'┘');
        // Text between the lines stays text; the rest in its nearest ASCII.
        EXPECT_EQ(cells(rig.vt, 3, 30, 17), "Current Config: 1");
        EXPECT_EQ(cells(rig.vt, 12, 10, 8), "Cafe > B");
        // The colours are those of the PC.
        EXPECT_EQ(rig.vt.cell(1, 3).fg.indexed.idx, 15);
        EXPECT_EQ(rig.vt.cell(1, 3).bg.indexed.idx, 4);
        // After a change on the box line, text is text again.
        Page q = p;
        q.text(5, 1, 0x1F, "Title");
        rig.frame(view_of(q));
        EXPECT_EQ(cells(rig.vt, 1, 4, 7), c.corner == U'+' ? "=Title=" : "─Title─");
        EXPECT_EQ(cells(rig.vt, 3, 30, 17), "Current Config: 1");
    }
}

TEST(Writer, NoColoursShowMonochromeAttributes) {
    Rig rig;
    rig.caps.colour = false;
    const Page p = boxed_page();
    rig.frame(view_of(p));
    std::vector<int> codes;
    csi_count(rig.last, 'm', &codes);
    for (int code : codes)
        EXPECT_TRUE(code < 30 || code > 49) << "colour code " << code;
    EXPECT_EQ(cells(rig.vt, 3, 30, 17), "Current Config: 1");
    EXPECT_TRUE(rig.vt.cell(1, 2).attrs.bold) << "bright white: bold";
}

// The characters repeated by CSI n b, as code points: each REP repeats the
// glyph sent just before it.
std::vector<char32_t> repeated(const std::string &out) {
    std::vector<char32_t> chars;
    for (size_t at = out.find("\033["); at != std::string::npos; at = out.find("\033[", at + 1)) {
        size_t j = at + 2;
        while (j < out.size() && out[j] >= '0' && out[j] <= '9')
            ++j;
        if (j == at + 2 || j >= out.size() || out[j] != 'b') continue;
        size_t g = at; // the glyph's first byte
        do
            --g;
        while (g > 0 && (static_cast<uint8_t>(out[g]) & 0xC0) == 0x80);
        const uint8_t b = static_cast<uint8_t>(out[g]);
        char32_t ch = b < 0x80 ? b : b < 0xE0 ? b & 0x1F : b < 0xF0 ? b & 0x0F : b & 0x07;
        for (size_t k = g + 1; k < at; ++k)
            ch = ch << 6 | (static_cast<uint8_t>(out[k]) & 0x3F);
        chars.push_back(ch);
    }
    return chars;
}

TEST(Writer, RepeatsOnlyWhatTheTerminalIsKnownToRepeat) {
    Page p = boxed_page();
    p.text(10, 8, 0x1E, "------------------------------");
    struct Case {
        Repeat rep;
        bool ascii, lines; // ASCII and box lines repeated
    };
    for (const Case c : {Case{Repeat::none, false, false}, Case{Repeat::ascii, true, false},
                         Case{Repeat::any, true, true}}) {
        SCOPED_TRACE(static_cast<int>(c.rep));
        Rig rig;
        rig.caps.bce = rig.caps.ech = true;
        rig.caps.rep = c.rep;
        rig.frame(view_of(p));
        EXPECT_EQ(compare_screen(rig.vt, p.bytes.data(), COLS, ROWS, false, true, true), "");
        const std::vector<char32_t> chars = repeated(rig.last);
        bool ascii = false, lines = false, other = false;
        for (char32_t ch : chars) {
            ascii |= ch < 0x80;
            lines |= ch == U'═';
            other |= ch >= 0x80 && ch != U'═';
        }
        EXPECT_EQ(ascii, c.ascii);
        EXPECT_EQ(lines, c.lines);
        EXPECT_FALSE(other);
    }
}

// Rows like the node list's: a white margin, a blue box, cyan fields with
// a black shadow, bright text; every cell changes in the first frame.
Page fields_page() {
    Page p;
    p.fill(0x7020);
    for (int r = 1; r < 24; ++r)
        for (int c = 2; c < 78; ++c)
            p.put(c, r, r == 1 || r == 23 ? 0x1ECD : c == 2 || c == 77 ? 0x1EBA : 0x1E20);
    for (int r = 6; r < 16; ++r) {
        p.text(14, r, 0x3F, "   /                 -1");
        p.text(44, r, 0x3F, "   /                 -1");
        p.put(37, r, 0x10DB);
        p.put(67, r, 0x10DB);
    }
    p.text(20, 21, 0x1F, "Current Config: 1  Nodes 1-20 of 40");
    return p;
}

TEST(Writer, FirstFrameWithoutEraseOrRepeatStaysSmall) {
    const Page p = fields_page();
    for (bool colors16 : {false, true})
        for (bool wrap : {false, true}) {
            SCOPED_TRACE(testing::Message() << "colors16 " << colors16 << " wrap " << wrap);
            Rig rig(colors16);
            rig.caps.wrap = wrap;
            rig.frame(view_of(p));
            EXPECT_EQ(compare_screen(rig.vt, p.bytes.data(), COLS, ROWS, false, true, colors16),
                      "");
            if (wrap) {
                EXPECT_LE(static_cast<double>(rig.last.size()), 1.3 * utf8_bytes(p))
                    << rig.last.size() << " of " << utf8_bytes(p);
            }
            // A row goes on from the last column where the terminal wraps.
            EXPECT_EQ(rig.last.find("\033[3H") == std::string::npos, wrap);
        }
}

// Occurrences of `what` in `out`.
int count_of(const std::string &out, const std::string &what) {
    int n = 0;
    for (size_t at = out.find(what); at != std::string::npos; at = out.find(what, at + 1))
        ++n;
    return n;
}

TEST(Writer, FieldsBetweenShadowsGoInAPassOfTheirOwn) {
    // The node list's rows: cyan fields, each with a black shadow after it,
    // between the sides of a blue box. The shadows go down their columns
    // and the fields are drawn in a pass of their own, so that no row
    // changes pens into a field and out of it: the fields' background is
    // set once.
    const Page p = fields_page();
    for (bool colors16 : {false, true}) {
        SCOPED_TRACE(colors16);
        Rig rig(colors16);
        rig.frame(view_of(p));
        EXPECT_EQ(compare_screen(rig.vt, p.bytes.data(), COLS, ROWS, false, true, colors16), "");
        EXPECT_EQ(count_of(rig.last, "46m"), 1) << rig.last;
        EXPECT_NE(rig.last.find("\xE2\x96\x88\n\b\xE2\x96\x88"), std::string::npos) << rig.last;
    }
}

TEST(Writer, AShadowTakesTheGapAfterItAndItsFootAlong) {
    // Down the shadow's column go the blanks between it and the next field,
    // so that a row moves past both fields and the shadow at once, and the
    // shadow's foot under the fields while its pen is set.
    Page p = fields_page();
    for (int c = 15; c < 38; ++c) {
        p.put(c, 16, 0x10DF);
        p.put(c + 30, 16, 0x10DF);
    }
    for (bool colors16 : {false, true}) {
        SCOPED_TRACE(colors16);
        Rig rig(colors16);
        rig.frame(view_of(p));
        EXPECT_EQ(compare_screen(rig.vt, p.bytes.data(), COLS, ROWS, false, true, colors16), "");
        EXPECT_NE(rig.last.find("\xE2\x96\x88      \n\033[16G\xE2\x96\x80"), std::string::npos)
            << rig.last;
    }
}

TEST(Writer, MarginsBesideABoxGoDownTheirColumns) {
    // A box drawn over a page, with a white margin of one blank beside each
    // side: the margins go down their columns, so that the rows between
    // them change no pen for them.
    Rig rig(false);
    Page p;
    p.fill(0x1E20);
    rig.frame(view_of(p));
    for (int r = 2; r < 20; ++r) {
        p.put(2, r, 0x7020);
        p.put(77, r, 0x7020);
        p.put(3, r, 0x17BA);
        p.put(76, r, 0x17BA);
        for (int c = 4; c < 76; ++c)
            p.put(c, r, 0x1720);
        p.text(10, r, 0x1E, "Routing File:");
    }
    rig.frame(view_of(p));
    EXPECT_EQ(compare_screen(rig.vt, p.bytes.data(), COLS, ROWS, false, true, false), "");
    EXPECT_LE(count_of(rig.last, "47m"), 2) << rig.last;
}

TEST(Writer, AShadowTakesTheGapAboveItAlongWhereABoxCloses) {
    // A box closes over the middle of the fields, whose shadow begins a row
    // below them, over a header and a field in another pen: the row above
    // the shadow's top has only blanks between the fields, and they go with
    // the shadow's column too, so that no row of the fields changes pens
    // for them.
    Page p = fields_page();
    for (int r = 6; r < 16; ++r) {
        p.put(37, r, r == 6 ? 0x1E20 : 0x10DB);
        p.put(67, r, r == 6 ? 0x1E20 : 0x10DB);
    }
    p.text(20, 5, 0x1B, "Bag Net/Node  Modifiers  Pri  Bag Net/No");
    p.text(44, 7, 0x4F, "007/                 -1");
    for (bool colors16 : {false, true}) {
        SCOPED_TRACE(colors16);
        Rig rig(colors16);
        rig.frame(view_of(p));
        Page box = p;
        for (int r = 5; r < 15; ++r)
            for (int c = 20; c < 60; ++c)
                box.put(c, r, 0x4F20);
        rig.frame(view_of(box));
        rig.frame(view_of(p));
        EXPECT_EQ(compare_screen(rig.vt, p.bytes.data(), COLS, ROWS, false, true, colors16), "");
        EXPECT_NE(rig.last.find("       \n\033[7D\xE2\x96\x88"), std::string::npos) << rig.last;
    }
}
