/*
 * Runs the terminal face's output through libvterm and checks the resulting screen against BIOS
 * text memory. Bytes collected from a pseudo-terminal by pty_pending go into VtScreen::feed, which
 * updates the emulator's cells and, through a callback, the cursor and alternate screen fields.
 * compare_screen then turns each video memory cell into the look it should have and compares that
 * with the emulator's cell. It sees just what has been fed so far, so pending output must be read
 * and fed first.
 */
#include "vterm_screen.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "pc/machine/cp437.h"

#include <cstdio>

namespace {

// libvterm hands back the VtScreen given at registration as user. Returning 1 tells it the
// property was handled.
int set_prop(VTermProp prop, VTermValue *val, void *user) {
    auto *s = static_cast<VtScreen *>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) s->cursor_visible = val->boolean;
    if (prop == VTERM_PROP_CURSORSHAPE) s->cursor_shape = val->number;
    if (prop == VTERM_PROP_ALTSCREEN) s->altscreen = val->boolean;
    return 1;
}

// The entries go by position: set_prop must stay fourth, in the settermprop slot.
const VTermScreenCallbacks callbacks = {nullptr, nullptr, nullptr, set_prop,
                                        nullptr, nullptr, nullptr, nullptr};

// The default test comes first because a default colour also carries an ordinary colour value. The
// 1000 lies outside the -1 to 15 that expected_cell gives, so an RGB colour always shows up as a
// difference.
int colour_of(const VTermColor &c, bool fg) {
    if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return 1000; // an RGB colour: never sent
}

} // namespace

// The callbacks are registered before the reset so that the properties it sets reach the fields.
// Without the alternate screen enabled, libvterm would not switch to it when asked. The address of
// this object is kept by libvterm, so it must stay where it is.
VtScreen::VtScreen(int rows, int cols) {
    vt = vterm_new(rows, cols);
    vterm_set_utf8(vt, 1);
    screen = vterm_obtain_screen(vt);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_set_callbacks(screen, &callbacks, this);
    vterm_screen_reset(screen, 1);
}

// The screen belongs to vt and is freed with it.
VtScreen::~VtScreen() {
    vterm_free(vt);
}

// The parser keeps its state between calls, so an escape sequence may be split over two feeds.
void VtScreen::feed(const std::string &bytes) {
    vterm_input_write(vt, bytes.data(), bytes.size());
}

// The cell starts zeroed, so a position outside the screen reads as empty.
VTermScreenCell VtScreen::cell(int row, int col) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen, VTermPos{row, col}, &c);
    return c;
}

VTermPos VtScreen::cursor() const {
    VTermPos p{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &p);
    return p;
}

std::string VtScreen::row_text(int row) const {
    int rows = 0, cols = 0;
    vterm_get_size(vt, &rows, &cols);
    std::string s;
    for (int c = 0; c < cols; ++c) {
        char32_t ch = cell(row, c).chars[0];
        if (ch == 0) ch = ' ';
        // UTF-8 by hand: enough for the glyphs used
        if (ch < 0x80) {
            s += static_cast<char>(ch);
        } else if (ch < 0x800) {
            s += static_cast<char>(0xC0 | (ch >> 6));
            s += static_cast<char>(0x80 | (ch & 0x3F));
        } else {
            // For example U+2550 becomes E2 95 90.
            s += static_cast<char>(0xE0 | (ch >> 12));
            s += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (ch & 0x3F));
        }
    }
    return s;
}

// The low byte of the cell is the CP437 character, the high byte the attribute. Colours stay -1,
// the terminal's default, in mono, where the attribute chooses only reverse, underline, bold and
// blink.
ExpectedCell expected_cell(uint16_t cell, bool mono, bool blinking, bool colors16) {
    // BIOS colour numbers put blue in bit 0, ANSI ones red.
    static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const uint8_t ch = static_cast<uint8_t>(cell), attr = static_cast<uint8_t>(cell >> 8);
    const int fg = attr & 7, bg = (attr >> 4) & 7;
    const bool bright = attr & 8, bit7 = attr & 0x80;
    ExpectedCell e{cp437_to_unicode(ch), -1, -1, false, false, false, false};
    if (mono) {
        // Black on black hides the character, so a plain blank is expected, whatever the bright
        // and blink bits say.
        if (fg == 0 && bg == 0) {
            e.ch = ' ';
            return e;
        }
        // Attribute 70h is reverse; 01h is underlined, and 09h underlined and bold.
        e.reverse = fg == 0 && bg == 7;
        e.underline = !e.reverse && fg == 1;
        e.bold = bright;
        e.blink = bit7 && blinking;
        return e;
    }
    // Attribute 1Eh has foreground 6, bright, on background 1. With 16 colours that is 11 on 4;
    // with 8 it is 3 in bold on 4.
    e.fg = ansi[fg] + (bright && colors16 ? 8 : 0);
    e.bold = bright && !colors16;
    // Bit 7 means blink or a bright background, by the blinking mode. 9Eh gives background 4 with
    // blink, or 12 without blinking; with 8 colours and no blinking the bit has no effect.
    e.bg = ansi[bg] + (bit7 && !blinking && colors16 ? 8 : 0);
    e.blink = bit7 && blinking;
    return e;
}

// Goes row by row and stops at the first difference. The page must hold two bytes for each of the
// cols x rows cells.
std::string compare_screen(const VtScreen &vt, const uint8_t *page, int cols, int rows, bool mono,
                           bool blinking, bool colors16) {
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const size_t i = static_cast<size_t>(r * cols + c);
            // The character byte comes first in memory: 47 1E is the cell 1E47h.
            const uint16_t cell = static_cast<uint16_t>(page[2 * i] | page[2 * i + 1] << 8);
            const ExpectedCell e = expected_cell(cell, mono, blinking, colors16);
            const VTermScreenCell v = vt.cell(r, c);
            const char32_t got = v.chars[0] ? v.chars[0] : U' ';
            const int fg = colour_of(v.fg, true), bg = colour_of(v.bg, false);
            // A blank's foreground and boldness do not show (the writer
            // keeps them exact under the cursor).
            const bool blank = e.ch == U' ' && !e.underline && !e.reverse && got == U' ';
            // A blank is still checked for background, blink, underline and reverse, which show
            // without a glyph.
            if (got != e.ch || (!blank && fg != e.fg) || bg != e.bg ||
                (!blank && bool(v.attrs.bold) != e.bold) || bool(v.attrs.blink) != e.blink ||
                bool(v.attrs.underline) != e.underline || bool(v.attrs.reverse) != e.reverse) {
                char buf[256];
                std::snprintf(buf, sizeof buf,
                              "cell %d,%d (%04X): got U+%04X fg %d bg %d b%d k%d u%d r%d, "
                              "want U+%04X fg %d bg %d b%d k%d u%d r%d",
                              c, r, cell, static_cast<unsigned>(got), fg, bg, v.attrs.bold,
                              v.attrs.blink, v.attrs.underline, v.attrs.reverse,
                              static_cast<unsigned>(e.ch), e.fg, e.bg, e.bold, e.blink, e.underline,
                              e.reverse);
                return buf;
            }
        }
    return "";
}

std::string pty_pending(int master) {
    std::string all;
    // A read that finds nothing first takes in what the kernel still holds
    // for the other end, so what was written before the call is read however
    // late the poll would see it.
    const int flags = fcntl(master, F_GETFL);
    // The last read finds nothing by design; on a blocking descriptor it would hang there.
    fcntl(master, F_SETFL, flags | O_NONBLOCK);
    for (;;) {
        pollfd pf{master, POLLIN, 0};
        // The result is ignored because the read decides. Each read that brings bytes starts a new
        // wait of 30 ms.
        poll(&pf, 1, 30);
        char buf[4096];
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        all.append(buf, static_cast<size_t>(n));
    }
    // Puts the descriptor back in the mode the caller had, blocking or not.
    fcntl(master, F_SETFL, flags);
    return all;
}

// Gives one byte per cell, so an offset in the result is a column offset from col, which the UTF-8
// of row_text does not promise.
std::string text_at(const VtScreen &vt, int row, int col, int len) {
    std::string s;
    for (int c = col; c < col + len; ++c) {
        const char32_t ch = vt.cell(row, c).chars[0];
        s += ch == 0 ? ' ' : ch < 0x80 ? static_cast<char>(ch) : '?';
    }
    return s;
}
