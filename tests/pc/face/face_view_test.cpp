// What the terminal face sends, read back by libvterm: nothing before the
// program draws, the 25-row screen on a terminal of 24 rows, keys dropped
// while the too-small notice shows, and the character set and colours that
// each terminal type and locale get.
#include "pc/face/face.h"
#include "pc/machine/bios.h"
#include "pc/machine/cp437.h"
#include "pc/machine/memory.h"
#include "support/test_support.h"
#include "tests/pc/face/video_text.h"
#include "vterm_screen.h"

#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Each cell is one 16-bit word with the attribute in the high byte and the character in the low
// one, so 0x1720 is a space on attribute 17h. The offset assumes an 80-column page at B800: row 24
// starts at byte 2 * 24 * 80 = 3840. It does not reach the monochrome adapter's memory at B000.
void fill_row(int row, uint16_t cell) {
    for (int c = 0; c < 80; ++c)
        pokew(0xB800, static_cast<uint16_t>(2 * (row * 80 + c)), cell);
}

// Holds a pseudo-terminal whose master is the test's end, and an emulator that sees only what
// drain() passes on. A check of the emulator is therefore only as fresh as the last drain(), and
// video memory reaches it through face_sync() and then drain().
class FaceView : public testing::Test {
  protected:
    int master = -1, slave = -1;
    std::unique_ptr<VtScreen> vt;

    void SetUp() override {
        pc_machine_init(PcAdapter::vga);
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        // Non-blocking, so that reading the master with nothing waiting returns at once instead of
        // hanging the test.
        fcntl(master, F_SETFL, O_NONBLOCK);
        open_face(80, 25, "xterm-256color");
    }
    // The face is closed while both ends of the terminal are still open, since closing it writes
    // to them. RUSHPOLL_CHARSET is removed here so that a forced character set does not carry over
    // into the next test.
    void TearDown() override {
        face_close();
        drain();
        close(master);
        close(slave);
        unsetenv("RUSHPOLL_CHARSET");
    }
    // Prepares the face for a terminal of this size and type but does not call face_open(), so a
    // test can fill video memory first. Output of the previous face is drained into the old
    // emulator before that is replaced. The face gets a duplicate of the slave, which keeps the
    // fixture's own descriptor usable for further calls.
    void open_face(int cols, int rows, const char *term) {
        face_close();
        drain();
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        ioctl(master, TIOCSWINSZ, &ws);
        vt = std::make_unique<VtScreen>(rows, cols);
        face_init_on(dup(slave), term);
    }
    std::string drain() {
        const std::string all = pty_pending(master);
        // There is no emulator yet when SetUp() first comes here through open_face().
        if (vt) vt->feed(all);
        return all;
    }
    // The emulator's screen shows page rows [top, top + rows) of video memory.
    std::string view_diff(int top, int rows) {
        const PcDisplay d = pc_display();
        // A cell takes two bytes, so a view starting at page row 1 skips 2 * 1 * 80 = 160 bytes.
        return compare_screen(*vt, d.cells + 2 * top * d.cols, d.cols, rows, d.mono, d.blink, true);
    }
};

TEST_F(FaceView, NothingIsSentBeforeTheProgramDraws) {
    face_open();
    // No face_sync() has run yet, so this holds only what opening the face sends by itself.
    const std::string setup = drain();
    EXPECT_NE(setup.find("\033[?1049h"), std::string::npos) << "the alternate screen";
    EXPECT_EQ(setup.find("\033[2J"), std::string::npos) << "no blank frame: " << setup;
    poke_text(10, 5, 0x1E, "First frame");
    face_sync();
    const std::string first = drain();
    EXPECT_NE(first.find("First frame"), std::string::npos);
    EXPECT_EQ(view_diff(0, 25), "");
}

TEST_F(FaceView, TwentyFourRowsLeaveOutABackgroundRow) {
    struct Case {
        const char *what;
        bool top_drawn, bottom_drawn;
        int cursor_row;
        int shown_top; // first page row on the terminal
    };
    // A page of 25 rows on 24 can start at row 0 or row 1. A blank row at one edge is the one left
    // out; with both blank the view starts at 0; with both drawn the cursor decides, as row 24 is
    // only visible from top 1 and row 0 only from top 0.
    const Case cases[] = {
        {"bottom row blank", true, false, 10, 0},
        {"top row blank", false, true, 10, 1},
        {"both blank", false, false, 10, 0},
        {"both drawn, cursor on the last row", true, true, 24, 1},
        {"both drawn, cursor on the first row", true, true, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        open_face(80, 24, "xterm-256color");
        pc_machine_init(PcAdapter::vga);
        for (int r = 0; r < 25; ++r)
            fill_row(r, 0x1720);
        // The box covers rows 1 to 23, which leaves just rows 0 and 24 as candidates for being
        // left out.
        box(0, 1, 80, 23, 0x1F);
        poke_text(2, 12, 0x1E, "Bag Net/Node");
        if (c.top_drawn) poke_text(30, 0, 0x1F, "Top line");
        if (c.bottom_drawn) poke_text(30, 24, 0x1F, "Bottom line");
        bios_cursor(5, c.cursor_row);
        face_open();
        face_sync();
        const std::string out = drain();
        EXPECT_EQ(view_diff(c.shown_top, 24), "");
        // The cursor is moved by the same amount as the view: page row 24 with top 1 is terminal
        // row 23, the last one.
        EXPECT_EQ(vt->cursor().row, c.cursor_row - c.shown_top);
        EXPECT_EQ(vt->cursor().col, 5);
    }
    // The view moves with the cursor: down to the last row, up to the first.
    bios_cursor(7, 24);
    face_sync();
    drain();
    EXPECT_EQ(view_diff(1, 24), "");
    // These steps build on each other. The view still starts at row 1 from the step before, and
    // row 12 lies inside it, so going back to top 0 here would be a needless jump.
    bios_cursor(7, 12);
    face_sync();
    drain();
    EXPECT_EQ(view_diff(1, 24), "") << "no move while the cursor is inside";
    bios_cursor(7, 0);
    face_sync();
    drain();
    EXPECT_EQ(view_diff(0, 24), "");
}

// On the monochrome adapter the screen around the windows is reverse
// blanks (black on grey on a colour one): a row of them shows nothing but
// background, and the row drawn at the bottom is kept.
TEST_F(FaceView, TwentyFourRowsWithoutColoursDropTheBackgroundRow) {
    struct Case {
        PcAdapter adapter;
        const char *term;
        uint16_t seg;
    };
    for (const Case &c :
         {Case{PcAdapter::mda, "vt220", 0xB000}, Case{PcAdapter::mda, "xterm", 0xB000},
          Case{PcAdapter::vga, "vt220", 0xB800}}) {
        SCOPED_TRACE(c.term);
        pc_machine_init(c.adapter);
        open_face(80, 24, c.term);
        for (int i = 0; i < 80 * 25; ++i)
            pokew(c.seg, static_cast<uint16_t>(2 * i), 0x7020);
        // A window over rows 16 to 24 and columns 15 to 63 reaches the bottom edge, so the last
        // page row is drawn while row 0 stays all reverse blanks.
        for (int r = 16; r < 25; ++r)
            for (int col = 15; col < 64; ++col)
                pokew(c.seg, static_cast<uint16_t>(2 * (r * 80 + col)), 0x0F20);
        const char *last = "Press ESC to Continue Editing";
        for (int i = 0; last[i]; ++i)
            pokew(c.seg, static_cast<uint16_t>(2 * (24 * 80 + 25 + i)),
                  static_cast<uint16_t>(0x0F00 | static_cast<uint8_t>(last[i])));
        REGS r{};
        r.h.ah = 0x01;
        r.x.cx = 0x2000; // hidden, as while the question waits
        int86(0x10, &r, &r);
        face_open();
        face_sync();
        drain();
        // Page row 24 lands on terminal row 23 only if row 0 was left out; otherwise that line
        // would show page row 23, which has no text. The message is 29 characters long.
        EXPECT_EQ(text_at(*vt, 23, 25, 29), last);
        face_close();
        drain();
    }
}

TEST_F(FaceView, TwentyThreeRowsShowTheNoticeAndDropKeys) {
    open_face(80, 23, "xterm-256color");
    poke_text(0, 0, 0x07, "Screen");
    face_open();
    face_sync();
    drain();
    EXPECT_EQ(vt->row_text(0).rfind("The terminal is too small: 80 x 23.", 0), 0u)
        << vt->row_text(0);
    EXPECT_EQ(vt->row_text(1).rfind("Rushpoll needs 80 x 24.", 0), 0u) << vt->row_text(1);
    // Keys typed at the notice are not for the screen behind it.
    ASSERT_EQ(write(master, "xy\r", 3), 3);
    // The three bytes have been written, yet the wait must time out: keys dropped at the notice do
    // not count as a key arriving.
    EXPECT_FALSE(face_wait_key(150));
    EXPECT_EQ(pc_key_count(), 0);
    // Large enough again: the screen comes back and keys count.
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ioctl(master, TIOCSWINSZ, &ws);
    // The signal is raised by hand because the fixture does not make the pseudo-terminal the
    // test's controlling terminal, so the resize alone does not signal this process.
    raise(SIGWINCH);
    // The new emulator starts blank, so the comparison below holds only if the face sends the
    // whole screen again and not just changes since the notice.
    vt = std::make_unique<VtScreen>(25, 80);
    face_sync();
    drain();
    EXPECT_EQ(view_diff(0, 25), "");
    ASSERT_EQ(write(master, "z", 1), 1);
    EXPECT_TRUE(face_wait_key(1000));
    EXPECT_EQ(pc_key_count(), 1);
    pc_key_clear();
}

// An SGR with a colour in it (30-49, 90-107).
bool has_colour_sgr(const std::string &out) {
    for (size_t i = 0; i + 1 < out.size(); ++i) {
        if (out[i] != '\033' || out[i + 1] != '[') continue;
        size_t j = i + 2;
        // A control sequence ends at its first byte from 40h to 7Eh. Those ending in anything but
        // 'm' are not SGR, and one cut off by the end of the output is skipped.
        while (j < out.size() && !(out[j] >= 0x40 && out[j] <= 0x7E))
            ++j;
        if (j >= out.size() || out[j] != 'm') continue;
        int v = 0;
        // The loop includes the final 'm', which closes the last parameter just as ';' closes the
        // others. In "0;93;40m" the 0 is passed over and 93 returns true; "0;1m" gives 0 and 1 and
        // finds no colour. The extended form 38;5;n is caught by its 38.
        for (size_t k = i + 2; k <= j; ++k) {
            if (out[k] >= '0' && out[k] <= '9') {
                v = v * 10 + (out[k] - '0');
                continue;
            }
            if ((v >= 30 && v <= 49) || (v >= 90 && v <= 107)) return true;
            v = 0;
        }
    }
    return false;
}

// The character set and colours by terminal type and locale.
struct Terminal {
    // The locale is put into LANG; forced goes into RUSHPOLL_CHARSET, or is null to leave the
    // choice to the locale.
    const char *term, *locale, *forced;
    const char *charset; // "utf8", "acs", "ascii"
    bool colour;
};

class FaceCharsets : public FaceView, public testing::WithParamInterface<Terminal> {};

TEST_P(FaceCharsets, GlyphsAndColoursAsTheTerminalTakesThem) {
    const Terminal &t = GetParam();
    // newlocale() only tests whether the locale can be loaded and does not change the current one.
    if (std::string(t.locale).find("8859") != std::string::npos) {
        const locale_t loc = newlocale(LC_CTYPE_MASK, t.locale, static_cast<locale_t>(nullptr));
        if (loc == nullptr) SKIP_FOR_WANT_OF_TOOL() << "locale " << t.locale << " not installed";
        freelocale(loc);
    }
    setenv("LANG", t.locale, 1);
    // LC_ALL and LC_CTYPE take precedence over LANG, so either one left in the environment would
    // override the case's locale. All of this must be set before open_face(), which initialises
    // the face.
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    if (t.forced) setenv("RUSHPOLL_CHARSET", t.forced, 1);
    open_face(80, 25, t.term);
    box(20, 6, 40, 10, 0x4F);
    poke_text(27, 9, 0x4E, "Preparing To Call Priority");
    // The text before E1h is 16 characters long, so that glyph lands in column 26 + 16 = 42. On
    // row 20 the arrow is in column 10 and 82h in column 15. The checks below look at these cells.
    poke_text(26, 3, 0x1F, "Rushpoll 1.43.5 \xE1");
    poke_text(10, 20, 0x1E, "\x10 Caf\x82");
    face_open();
    face_sync();
    const std::string out = drain();
    const std::string cs = t.charset;
    bool high = false;
    for (char ch : out)
        high |= static_cast<uint8_t>(ch) >= 0x80;
    const bool colours = has_colour_sgr(out);
    EXPECT_EQ(high, cs == "utf8") << "bytes beyond ASCII only in UTF-8";
    EXPECT_EQ(colours, t.colour) << "colours only where terminfo has them";
    const char32_t corner = vt->cell(6, 20).chars[0], line = vt->cell(6, 21).chars[0];
    if (cs == "utf8") {
        EXPECT_EQ(corner, U'╔');
        EXPECT_EQ(line, U'═');
        EXPECT_EQ(vt->cell(3, 42).chars[0], U'ß');
        EXPECT_EQ(vt->cell(20, 10).chars[0], U'►');
    } else if (cs == "acs") {
        // The terminal's line-drawing set has single lines only, so the double box comes out
        // single.
        EXPECT_EQ(corner, U'┌');
        EXPECT_EQ(line, U'─');
        EXPECT_EQ(vt->cell(3, 42).chars[0], U'B');
    } else {
        EXPECT_EQ(corner, U'+');
        EXPECT_EQ(line, U'=');
        EXPECT_EQ(vt->cell(20, 10).chars[0], U'>');
        EXPECT_EQ(vt->cell(20, 15).chars[0], U'e');
    }
    EXPECT_EQ(text_at(*vt, 9, 27, 26), "Preparing To Call Priority");
    if (t.colour) {
        // The PC and the terminal number colours differently: background 4 in attribute 4Eh is
        // red, which is index 1 here.
        EXPECT_EQ(vt->cell(9, 27).bg.indexed.idx, 1) << "red background";
    } else {
        // Attribute 4Fh has foreground 15, whose intensity bit is what remains to be shown without
        // colours.
        EXPECT_TRUE(vt->cell(6, 20).attrs.bold) << "bright on a terminal without colours: bold";
    }
    face_close();
    const std::string tail = drain();
    if (cs == "acs") {
        // Which of the two appears depends on the terminal type: ESC ( B selects ASCII again,
        // while 0Fh shifts back to the normal set.
        EXPECT_TRUE(tail.find("\033(B") != std::string::npos ||
                    tail.find('\017') != std::string::npos)
            << "the line-drawing set is left at the end";
    }
    unsetenv("LANG");
}

// The rows with a forced set go against their locale, C.UTF-8 to ascii or acs and C to utf8, so
// they show that the override wins.
INSTANTIATE_TEST_SUITE_P(
    Table, FaceCharsets,
    testing::Values(Terminal{"xterm-256color", "C.UTF-8", nullptr, "utf8", true},
                    Terminal{"xterm-256color", "C", nullptr, "acs", true},
                    Terminal{"screen", "C.UTF-8", nullptr, "utf8", true},
                    Terminal{"screen", "C", nullptr, "acs", true},
                    Terminal{"linux", "C", nullptr, "acs", true},
                    Terminal{"linux", "C.UTF-8", nullptr, "utf8", true},
                    Terminal{"vt220", "C", nullptr, "acs", false},
                    Terminal{"vt220", "C.UTF-8", nullptr, "utf8", false},
                    Terminal{"putty", "C.UTF-8", nullptr, "utf8", true},
                    Terminal{"putty", "C", nullptr, "acs", true},
                    Terminal{"xterm-256color", "en_US.ISO-8859-1", nullptr, "acs", true},
                    Terminal{"xterm-256color", "en_US", nullptr, "acs", true}, // no codeset named
                    Terminal{"xterm-256color", "C.UTF-8", "ascii", "ascii", true},
                    Terminal{"xterm-256color", "C", "utf8", "utf8", true},
                    Terminal{"vt220", "C.UTF-8", "acs", "acs", false}),
    [](const testing::TestParamInfo<Terminal> &i) {
        // Test names may hold only letters, digits and underscores, and must be unique. The last
        // part keeps rows with the same terminal and locale apart, as in
        // xterm_256color_C_UTF_8_auto and xterm_256color_C_UTF_8_ascii.
        std::string n = std::string(i.param.term) + "_" + i.param.locale + "_" +
                        (i.param.forced ? i.param.forced : "auto");
        for (char &ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

} // namespace

namespace {

TEST_F(FaceView, TheNormalCursorIsAnUnderlineOnEveryAdapter) {
    // Lines 6-7 as the program sets them after a count-down (the VGA
    // scales them to 12-15 of its 16); the insert block for comparison.
    for (PcAdapter a : {PcAdapter::vga, PcAdapter::ega, PcAdapter::cga, PcAdapter::mda}) {
        SCOPED_TRACE(static_cast<int>(a));
        pc_machine_init(a);
        open_face(80, 25, "xterm-256color");
        face_open();
        bios_cursor(3, 3);
        REGS r{};
        r.h.ah = 0x01;
        // CH is the first line of the cursor and CL the last: 11 to 12 on the monochrome adapter,
        // 6 to 7 on the others. The block further down runs from 6 to 13 and from 0 to 7.
        r.x.cx = a == PcAdapter::mda ? 0x0B0C : 0x0607;
        int86(0x10, &r, &r);
        face_sync();
        drain();
        EXPECT_TRUE(vt->cursor_visible);
        EXPECT_EQ(vt->cursor_shape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
        // The first call wrote its results back into r, so the function number is set again.
        r.h.ah = 0x01;
        r.x.cx = a == PcAdapter::mda ? 0x060D : 0x0007;
        int86(0x10, &r, &r);
        face_sync();
        drain();
        EXPECT_EQ(vt->cursor_shape, VTERM_PROP_CURSORSHAPE_BLOCK);
    }
}

} // namespace
