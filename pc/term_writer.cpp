/*
 * Turns a page of character and attribute bytes into terminal escape sequences and UTF-8 text.
 * writer_frame compares the page with the cells, pen and cursor remembered in TermShown, appends
 * only the differences to the output and updates that record as it goes. The record therefore
 * matches the terminal only if the appended bytes are all sent, in order. writer_reset makes the
 * next frame start from a cleared screen, and writer_plain_text extracts the readable text without
 * any of this state.
 */
#include "pc/term_writer.h"

#include "pc/cp437.h"

#include <cstdio>

namespace {

// BIOS colours put blue in bit 0 and red in bit 2; ANSI the other way round.
int ansi_of(int bios) {
    // Swaps bits 0 and 2 and keeps bit 1: BIOS 1 (blue) becomes 4, BIOS 3 (cyan) becomes 6.
    return ((bios & 1) << 2) | (bios & 2) | ((bios & 4) >> 2);
}

void add_code(std::string &sgr, int code) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s%d", sgr.empty() ? "" : ";", code);
    sgr += buf;
}

int fg_code(int fg) {
    // A negative colour selects the terminal's default; 8 to 15 use the bright range, so 12 gives
    // 94.
    return fg < 0 ? 39 : fg < 8 ? 30 + fg : 90 + fg - 8;
}
int bg_code(int bg) {
    return bg < 0 ? 49 : bg < 8 ? 40 + bg : 100 + bg - 8;
}

// One SGR that takes the terminal from `from` (unknown when null) to `to`.
void emit_pen(std::string &out, const TermPen *from, const TermPen &to) {
    std::string sgr;
    if (from == nullptr) {
        // With the old pen unknown, a reset comes first, so only attributes that are on need a
        // code.
        add_code(sgr, 0);
        if (to.bold) add_code(sgr, 1);
        if (to.underline) add_code(sgr, 4);
        if (to.blink) add_code(sgr, 5);
        if (to.reverse) add_code(sgr, 7);
        if (to.fg >= 0) add_code(sgr, fg_code(to.fg));
        if (to.bg >= 0) add_code(sgr, bg_code(to.bg));
    } else {
        if (from->bold != to.bold) add_code(sgr, to.bold ? 1 : 22);
        if (from->underline != to.underline) add_code(sgr, to.underline ? 4 : 24);
        if (from->blink != to.blink) add_code(sgr, to.blink ? 5 : 25);
        if (from->reverse != to.reverse) add_code(sgr, to.reverse ? 7 : 27);
        if (from->fg != to.fg) add_code(sgr, fg_code(to.fg));
        if (from->bg != to.bg) add_code(sgr, bg_code(to.bg));
        if (sgr.empty()) return;
    }
    out += "\033[";
    out += sgr;
    out += 'm';
}

void emit_cup(std::string &out, int row, int col) {
    char buf[32];
    if (row == 0 && col == 0)
        std::snprintf(buf, sizeof buf, "\033[H");
    else
        std::snprintf(buf, sizeof buf, "\033[%d;%dH", row + 1, col + 1);
    out += buf;
}

// Bytes in the column move ESC [ n G, where n is col + 1: column 8 takes 4, column 9 takes 5.
int cha_len(int col) {
    return col + 1 >= 100 ? 6 : col + 1 >= 10 ? 5 : 4;
}

struct CellOut {
    TermPen pen;
    char glyph[4];
    int len;
};

// The glyph has no terminating zero, so callers must use len. An invisible cell is sent as a
// space.
CellOut cell_out(uint16_t cell, const TermShown &s, bool colors16) {
    CellOut o;
    bool blank = false;
    o.pen = writer_pen(static_cast<uint8_t>(cell >> 8), s.mono, s.blinking, colors16, &blank);
    o.len = cp437_utf8(blank ? uint8_t{' '} : static_cast<uint8_t>(cell), o.glyph);
    return o;
}

} // namespace

// Splits the attribute into foreground (bits 0-2), intensity (3), background (4-6) and blink or
// bright background (7). On a colour screen 1Eh gives background 4 and foreground 11 with 16
// colours, or bold foreground 3 without.
TermPen writer_pen(uint8_t attr, bool mono, bool blinking, bool colors16, bool *blank) {
    TermPen p;
    *blank = false;
    const int fg = attr & 7, bg = (attr >> 4) & 7;
    const bool intense = attr & 8, bit7 = attr & 0x80;
    if (mono) {
        // The monochrome adapter knows normal, intense, underline, reverse,
        // blinking and invisible; colours do not exist there.
        if (fg == 0 && bg == 0) {
            *blank = true;
            return p;
        }
        // 70h is reverse video. Other backgrounds have no effect here, and only foreground 1
        // underlines.
        if (fg == 0 && bg == 7) {
            p.reverse = true;
        } else {
            p.underline = fg == 1;
            p.bold = intense;
        }
        if (p.reverse) p.bold = intense;
        p.blink = bit7 && blinking;
        return p;
    }
    p.fg = ansi_of(fg);
    if (intense) {
        if (colors16)
            p.fg += 8;
        else
            p.bold = true;
    }
    p.bg = ansi_of(bg);
    // With neither blinking nor 16 colours, bit 7 is dropped and the background keeps its normal
    // shade.
    if (bit7) {
        if (blinking)
            p.blink = true;
        else if (colors16)
            p.bg += 8;
    }
    return p;
}

CursorLook writer_cursor_look(int start, int end) {
    if (start & 0x20) return CursorLook::hidden;
    start &= 0x1F;
    end &= 0x1F;
    if (start > end) return CursorLook::hidden;
    // The overwrite cursor is the bottom line or two; anything taller is
    // the insert block.
    return (end - start <= 2 && start > 0) ? CursorLook::underline : CursorLook::block;
}

void writer_reset(TermShown &shown) {
    shown.valid = false;
    shown.clear = true;
}

void writer_frame(TermShown &s, const WriterCaps &caps, const FrameView &v, std::string &out) {
    const size_t n = static_cast<size_t>(v.cols) * static_cast<size_t>(v.rows);
    // A change of mono or blinking gives the same attribute byte a different pen, so remembered
    // cells can't be compared and the screen is redrawn.
    if (s.cols != v.cols || s.rows != v.rows || s.mono != v.mono || s.blinking != v.blinking) {
        s.cols = v.cols;
        s.rows = v.rows;
        s.mono = v.mono;
        s.blinking = v.blinking;
        s.cells.assign(n, 0);
        writer_reset(s);
    }
    if (s.clear) {
        // The pen is reset before the clear because some terminals erase with the current
        // background colour.
        out += "\033[0m\033[H\033[2J";
        s.pen = TermPen{};
        s.pen_known = true;
        s.row = s.col = 0;
        s.clear = false;
        s.valid = false;
    }
    auto cell_at = [&](size_t i) {
        return static_cast<uint16_t>(v.page[2 * i] | (v.page[2 * i + 1] << 8));
    };
    // When nothing changed, the count of zero skips the drawing loop and leaves only the cursor to
    // update.
    size_t changed = 0;
    for (size_t i = 0; i < n; ++i)
        if (!s.valid || s.cells[i] != cell_at(i)) ++changed;

    // Hide the cursor while a large frame goes out, so it does not run
    // across the screen.
    if (changed >= 16 && s.look != CursorLook::hidden) {
        out += caps.cursor_hide;
        s.look = CursorLook::hidden;
    }
    for (int r = 0; r < v.rows && changed; ++r) {
        for (int c = 0; c < v.cols; ++c) {
            const size_t i =
                static_cast<size_t>(r) * static_cast<size_t>(v.cols) + static_cast<size_t>(c);
            const uint16_t cell = cell_at(i);
            if (s.valid && s.cells[i] == cell) continue;
            const CellOut o = cell_out(cell, s, caps.colors16);
            if (s.row != r || s.col != c) {
                bool filled = false;
                if (s.row == r && s.col >= 0 && s.col < c && s.pen_known) {
                    // A short gap of unchanged cells in the same pen costs
                    // less sent again than a cursor move.
                    int bytes = 0;
                    bool same = true;
                    // The skipped cells still match the page, so they can be sent again from the
                    // record. At column 4 with the next change at 6, two ASCII characters cost 2
                    // bytes against 4 for ESC [ 7 G.
                    for (int g = s.col; g < c && same; ++g) {
                        const CellOut go =
                            cell_out(s.cells[i - static_cast<size_t>(c - g)], s, caps.colors16);
                        same = go.pen == s.pen;
                        bytes += go.len;
                    }
                    if (same && bytes <= cha_len(c)) {
                        for (int g = s.col; g < c; ++g) {
                            const CellOut go =
                                cell_out(s.cells[i - static_cast<size_t>(c - g)], s, caps.colors16);
                            out.append(go.glyph, static_cast<size_t>(go.len));
                        }
                        filled = true;
                    }
                }
                if (!filled) {
                    // Within a known row the column alone is enough; otherwise both row and column
                    // are sent.
                    if (s.row == r && s.col >= 0) {
                        char buf[32];
                        std::snprintf(buf, sizeof buf, "\033[%dG", c + 1);
                        out += buf;
                    } else {
                        emit_cup(out, r, c);
                    }
                }
                s.row = r;
                s.col = c;
            }
            if (!s.pen_known || !(s.pen == o.pen)) {
                emit_pen(out, s.pen_known ? &s.pen : nullptr, o.pen);
                s.pen = o.pen;
                s.pen_known = true;
            }
            out.append(o.glyph, static_cast<size_t>(o.len));
            s.cells[i] = cell;
            // After the last column the terminal waits to wrap: position unknown.
            s.col = c + 1 < v.cols ? c + 1 : -1;
            // Forgetting the row too makes the next cell drawn use a full cursor address, whatever
            // the terminal does at the margin.
            if (s.col < 0) s.row = -1;
        }
    }
    s.valid = true;

    // The cursor is settled last, since drawing moves it and may have hidden it.
    CursorLook want = writer_cursor_look(v.cursor_start, v.cursor_end);
    if (!v.cursor_visible || v.cursor_col < 0 || v.cursor_col >= v.cols || v.cursor_row < 0 ||
        v.cursor_row >= v.rows)
        want = CursorLook::hidden;
    if (want == CursorLook::hidden) {
        if (s.look != CursorLook::hidden) out += caps.cursor_hide;
        s.look = CursorLook::hidden;
        return;
    }
    if (s.row != v.cursor_row || s.col != v.cursor_col) {
        emit_cup(out, v.cursor_row, v.cursor_col);
        s.row = v.cursor_row;
        s.col = v.cursor_col;
    }
    // An unknown look is treated like a hidden one, so the show sequence is sent. After either,
    // the shape is sent again as well.
    if (s.look == CursorLook::hidden || s.look == CursorLook::unknown) out += caps.cursor_show;
    if (s.look != want) {
        out += want == CursorLook::block ? caps.shape_block : caps.shape_underline;
        s.look = want;
    }
}

// Gives one line per row, without leading or trailing blanks; rows with nothing readable are left
// out.
std::string writer_plain_text(const FrameView &v) {
    std::string text;
    for (int r = 0; r < v.rows; ++r) {
        std::string line;
        size_t kept = 0; // length up to the last visible character
        for (int c = 0; c < v.cols; ++c) {
            const size_t i =
                static_cast<size_t>(r) * static_cast<size_t>(v.cols) + static_cast<size_t>(c);
            uint8_t ch = v.page[2 * i];
            const uint8_t attr = v.page[2 * i + 1];
            bool blank = false;
            writer_pen(attr, v.mono, v.blinking, true, &blank);
            // Shading, box-drawing and block characters of code page 437 count as blanks.
            const bool frame = (ch >= 0xB0 && ch <= 0xDF);
            // Text in its own background colour is unreadable: 11h is hidden, but 19h is bright on
            // dark and stays.
            const bool hidden = !v.mono && (attr & 0x0F) == ((attr >> 4) & 0x07);
            if (blank || frame || hidden || ch == 0 || ch == 0xFF) ch = ' ';
            if (ch == ' ' && line.empty()) continue;
            char g[4];
            line.append(g, static_cast<size_t>(cp437_utf8(ch, g)));
            // Counted in bytes, not columns, because a glyph may take up to three; the resize
            // below then cuts only trailing spaces.
            if (ch != ' ') kept = line.size();
        }
        line.resize(kept);
        if (!line.empty()) text += line + "\n";
    }
    return text;
}
