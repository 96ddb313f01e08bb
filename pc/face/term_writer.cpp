#include "pc/face/term_writer.h"

#include "pc/machine/cp437.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// BIOS colours put blue in bit 0 and red in bit 2; ANSI the other way round.
int ansi_of(int bios) {
    return ((bios & 1) << 2) | (bios & 2) | ((bios & 4) >> 2);
}

// Decimal digits without printf: the writer runs at every key.
int put_num(char *to, int n) {
    // Rows and columns first: they are most of what is sent.
    if (n >= 0 && n < 10) {
        to[0] = static_cast<char>('0' + n);
        return 1;
    }
    if (n >= 10 && n < 100) {
        to[0] = static_cast<char>('0' + n / 10);
        to[1] = static_cast<char>('0' + n % 10);
        return 2;
    }
    char buf[12];
    int k = 0;
    do {
        buf[k++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0 && k < 12);
    for (int i = 0; i < k; ++i)
        to[i] = buf[k - 1 - i];
    return k;
}

// CSI n `final`.
void add_csi(std::string &out, int n, char final) {
    char buf[16] = {'\033', '['};
    int k = 2 + put_num(buf + 2, n);
    buf[k++] = final;
    out.append(buf, static_cast<size_t>(k));
}

// The parameters of one SGR, built without the heap.
struct Sgr {
    char text[48];
    int len = 0;
    void add(int code) {
        if (len > 0) text[len++] = ';';
        len += put_num(text + len, code);
    }
};

int fg_code(int fg) {
    return fg < 0 ? 39 : fg < 8 ? 30 + fg : 90 + fg - 8;
}
int bg_code(int bg) {
    return bg < 0 ? 49 : bg < 8 ? 40 + bg : 100 + bg - 8;
}

Sgr full_sgr(const TermPen &to) {
    Sgr sgr;
    sgr.add(0);
    if (to.bold) sgr.add(1);
    if (to.underline) sgr.add(4);
    if (to.blink) sgr.add(5);
    if (to.reverse) sgr.add(7);
    if (to.fg >= 0) sgr.add(fg_code(to.fg));
    if (to.bg >= 0) sgr.add(bg_code(to.bg));
    return sgr;
}

// The parameters of one SGR that takes the terminal from `from` (unknown
// when null) to `to`: the changes alone, or a reset and the whole pen where
// that is shorter. False when nothing changes.
bool pen_change(const TermPen *from, const TermPen &to, Sgr &sgr) {
    if (from != nullptr && *from == to) return false;
    sgr = full_sgr(to);
    if (from != nullptr) {
        Sgr delta;
        if (from->bold != to.bold) delta.add(to.bold ? 1 : 22);
        if (from->underline != to.underline) delta.add(to.underline ? 4 : 24);
        if (from->blink != to.blink) delta.add(to.blink ? 5 : 25);
        if (from->reverse != to.reverse) delta.add(to.reverse ? 7 : 27);
        if (from->fg != to.fg) delta.add(fg_code(to.fg));
        if (from->bg != to.bg) delta.add(bg_code(to.bg));
        if (delta.len == 0) return false;
        if (delta.len <= sgr.len) sgr = delta;
    }
    if (sgr.len == 1 && sgr.text[0] == '0') sgr.len = 0;
    return true;
}

void emit_pen(std::string &out, const TermPen *from, const TermPen &to) {
    Sgr sgr;
    if (!pen_change(from, to, sgr)) return;
    char buf[52] = {'\033', '['};
    std::memcpy(buf + 2, sgr.text, static_cast<size_t>(sgr.len));
    buf[2 + sgr.len] = 'm';
    out.append(buf, static_cast<size_t>(sgr.len + 3));
}

// The bytes emit_pen sends, counted without building them: the planning
// asks for them at every run.
int code_len(int code) {
    return code >= 100 ? 3 : code >= 10 ? 2 : 1;
}
int sgr_len(const TermPen *from, const TermPen &to) {
    if (from != nullptr && *from == to) return 0;
    int full = 1; // "0"
    if (to.bold) full += 2;
    if (to.underline) full += 2;
    if (to.blink) full += 2;
    if (to.reverse) full += 2;
    if (to.fg >= 0) full += 1 + code_len(fg_code(to.fg));
    if (to.bg >= 0) full += 1 + code_len(bg_code(to.bg));
    int len = full; // a reset and the whole pen, "0" alone sent as CSI m
    if (from != nullptr) {
        int delta = 0;
        const auto add = [&](int code) { delta += (delta > 0 ? 1 : 0) + code_len(code); };
        if (from->bold != to.bold) add(to.bold ? 1 : 22);
        if (from->underline != to.underline) add(to.underline ? 4 : 24);
        if (from->blink != to.blink) add(to.blink ? 5 : 25);
        if (from->reverse != to.reverse) add(to.reverse ? 7 : 27);
        if (from->fg != to.fg) add(fg_code(to.fg));
        if (from->bg != to.bg) add(bg_code(to.bg));
        if (delta <= full) return delta + 3;
    }
    if (len == 1) len = 0;
    return len + 3;
}

int digits(int n) {
    return n >= 100 ? 3 : n >= 10 ? 2 : 1;
}

// CSI n `final` with a count of 1 left to its default.
int put_rel(char *to, int n, char final) {
    int k = 0;
    to[k++] = '\033';
    to[k++] = '[';
    if (n != 1) k += put_num(to + k, n);
    to[k++] = final;
    return k;
}

// Bytes of a move, built without the heap.
struct Move {
    char text[12];
    int len = 0;
    void put(const char *s, int n) {
        std::memcpy(text + len, s, static_cast<size_t>(n));
        len += n;
    }
    void rel(int n, char final) { len += put_rel(text + len, n, final); }
    // `m` instead where it is shorter.
    void take(const Move &m) {
        if (m.len < len) *this = m;
    }
};

// The bytes of the shortest move (all VT100) from the cursor at (row, col),
// -1 when unknown, to (r, c): CUP, or a move up or down joined with CHA or a
// move sideways; `to` holds 24 bytes at least. The output is not post-
// processed, so LF only goes down, CR to the first column and BS one to the
// left; they are used from a known place alone, as a cursor waiting to wrap
// takes them differently from one emulator to another. LF never leaves the
// last row of the page, where it would scroll, as it only goes towards r.
int put_move(char *to, int row, int col, int r, int c) {
    char cup[16] = {'\033', '['};
    int cup_len = 2;
    if (r > 0 || c > 0) cup_len += put_num(cup + 2, r + 1);
    if (c > 0) {
        cup[cup_len++] = ';';
        cup_len += put_num(cup + cup_len, c + 1);
    }
    cup[cup_len++] = 'H';
    if (row < 0) {
        std::memcpy(to, cup, static_cast<size_t>(cup_len));
        return cup_len;
    }
    Move across;
    if (col != c) {
        // CHA with its default for the first column; else the count sideways.
        across.put("\033[", 2);
        if (c > 0) across.len += put_num(across.text + across.len, c + 1);
        across.put("G", 1);
        Move cr;
        cr.put("\r", 1);
        if (c > 0) cr.rel(c, 'C');
        across.take(cr);
        if (col >= 0) {
            Move rel;
            rel.rel(c > col ? c - col : col - c, c > col ? 'C' : 'D');
            across.take(rel);
            if (c < col && col - c <= 3) {
                Move bs;
                bs.put("\b\b\b", col - c);
                across.take(bs);
            }
        }
    }
    Move down;
    if (row != r) {
        down.rel(r > row ? r - row : row - r, r > row ? 'B' : 'A');
        Move one;
        if (r > row && r - row <= 3)
            one.put("\n\n\n", r - row);
        else if (r == row - 1)
            one.put("\033M", 2);
        if (one.len > 0) down.take(one);
    }
    if (down.len + across.len >= cup_len) {
        std::memcpy(to, cup, static_cast<size_t>(cup_len));
        return cup_len;
    }
    std::memcpy(to, down.text, static_cast<size_t>(down.len));
    std::memcpy(to + down.len, across.text, static_cast<size_t>(across.len));
    return down.len + across.len;
}

void emit_move(std::string &out, int row, int col, int r, int c) {
    char buf[24];
    out.append(buf, static_cast<size_t>(put_move(buf, row, col, r, c)));
}

int move_len(int row, int col, int r, int c) {
    char buf[24];
    return put_move(buf, row, col, r, c);
}

// A blank shows the same in any pen of its background (no underline, no
// reverse); the cell under the cursor keeps its own, as the cursor may take
// its colour.
// Asked at nearly every cell of every way: inlined there.
[[gnu::always_inline]] inline bool fits(const CellOut &o, const TermPen &pen, bool cursor_cell) {
    if (o.pen == pen) return true;
    if (!o.space || cursor_cell) return false;
    return o.pen.bg == pen.bg && o.pen.blink == pen.blink && !o.pen.underline && !o.pen.reverse &&
           !pen.underline && !pen.reverse;
}

// The glyph of `code` in the terminal's character set (unused bytes 0);
// true for a character of the line-drawing set.
bool glyph_of(uint8_t code, const WriterCaps &caps, char g[4], uint8_t &len) {
    const uint8_t ch = code == 0 ? ' ' : code;
    std::memset(g, 0, 4);
    if (caps.charset == Charset::utf8 || (ch >= 0x20 && ch < 0x7F)) {
        len = static_cast<uint8_t>(cp437_utf8(ch, g));
        return false;
    }
    len = 1;
    const char letter = caps.charset == Charset::acs ? cp437_acs(ch) : 0;
    const char mapped = letter ? caps.acs_map[static_cast<uint8_t>(letter) & 0x7F] : 0;
    g[0] = mapped ? mapped : cp437_ascii(ch);
    return mapped != 0;
}

// The tables for the caps and modes of this frame. Erased cells take the
// background (and, in libvterm, the foreground) of the pen, never its other
// attributes; without bce only the terminal's default colours. Boldness
// does not show on a blank.
void make_tables(WriterTables &t, const WriterCaps &caps, bool mono, bool blinking) {
    // Without colours the colour screens are mapped to the pens the
    // terminal has; the monochrome adapter's own attributes stay its own.
    const bool mapped = !mono && !caps.colour;
    const int key = (mono ? 1 : 0) | (blinking ? 2 : 0) | (caps.colors16 ? 4 : 0) |
                    (caps.bce ? 8 : 0) | (mapped ? 16 : 0);
    if (key != t.pens_for) {
        for (int a = 0; a < 256; ++a) {
            const uint8_t attr = static_cast<uint8_t>(a);
            const TermPen p = mapped ? writer_mono_pen(attr, blinking, &t.blank[a])
                                     : writer_pen(attr, mono, blinking, caps.colors16, &t.blank[a]);
            t.pen[a] = p;
            t.erasable[a] =
                !p.underline && !p.blink && !p.reverse && (caps.bce || (p.fg < 0 && p.bg < 0));
        }
        t.pens_for = key;
    }
    if (t.glyphs_made && t.charset == caps.charset &&
        std::memcmp(t.acs_map, caps.acs_map, sizeof t.acs_map) == 0)
        return;
    t.glyphs_made = true;
    t.charset = caps.charset;
    std::memcpy(t.acs_map, caps.acs_map, sizeof t.acs_map);
    for (int code = 0; code < 256; ++code)
        t.acs[code] = glyph_of(static_cast<uint8_t>(code), caps, t.glyph[code], t.len[code]);
}

CellOut cell_out(uint16_t cell, const WriterTables &t) {
    CellOut o;
    const uint8_t attr = static_cast<uint8_t>(cell >> 8);
    o.pen = t.pen[attr];
    uint8_t ch = static_cast<uint8_t>(cell);
    if (t.blank[attr] || ch == 0) ch = ' ';
    std::memcpy(o.glyph, t.glyph[ch], 4);
    o.len = t.len[ch];
    o.acs = t.acs[ch];
    o.space = ch == ' ';
    o.blank = o.space && t.erasable[attr];
    return o;
}

} // namespace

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
    if (bit7) {
        if (blinking)
            p.blink = true;
        else if (colors16)
            p.bg += 8;
    }
    return p;
}

namespace {

// How each background shows on a terminal without colours. The screens'
// own background (blue) stays plain; the node states (untagged cyan,
// tagged magenta, absolute brown, edited red) take the four ways apart.
struct Plane {
    bool reverse, underline;
};
constexpr Plane planes[8] = {
    {false, false}, // black
    {false, false}, // blue: the node list, the settings window
    {true, false},  // green
    {false, true},  // cyan: an untagged node, the menu
    {false, false}, // red: the field being edited, the help box
    {true, false},  // magenta: a tagged node, the Esc question
    {true, true},   // brown: an absolute node, the settings fields
    {true, false},  // white
};

} // namespace

TermPen writer_mono_pen(uint8_t attr, bool blinking, bool *blank) {
    TermPen p;
    const int ink = attr & 0x0F, bg = (attr >> 4) & 7;
    p.reverse = planes[bg].reverse;
    p.underline = planes[bg].underline;
    // Text in its background's colour, and black on blue (the shadows,
    // cleared areas), show nothing, as on a monochrome adapter.
    *blank = ink == bg || (ink == 0 && bg == 1);
    if (*blank) return p;
    // Dark text on a colour (a label in black) is that colour inverted.
    if (ink < 7 && bg >= 2) p.reverse = !p.reverse;
    // White stands out from the other light colours, as on a monochrome
    // adapter, where they all become normal white.
    p.bold = ink == 15;
    p.blink = (attr & 0x80) && blinking;
    return p;
}

int writer_background(uint16_t cell, const FrameView &v, const WriterCaps &caps) {
    const uint8_t ch = static_cast<uint8_t>(cell), attr = static_cast<uint8_t>(cell >> 8);
    bool blank = false;
    const TermPen p = !v.mono && !caps.colour
                          ? writer_mono_pen(attr, v.blinking, &blank)
                          : writer_pen(attr, v.mono, v.blinking, caps.colors16, &blank);
    const bool hidden = !v.mono && caps.colour && (attr & 0x0F) == ((attr >> 4) & 7);
    const bool glyph = !(blank || hidden || ch == 0 || ch == ' ' || ch == 0xFF);
    if (glyph || p.underline) return -1;
    return (p.bg + 1) | (p.reverse ? 0x100 : 0);
}

CursorLook writer_cursor_look(int start, int end, int char_height) {
    if (start & 0x20) return CursorLook::hidden;
    start &= 0x1F;
    end &= 0x1F;
    if (start > end) return CursorLook::hidden;
    if (char_height <= 0) char_height = 8;
    // The overwrite cursor is the bottom lines, up to a third of the cell
    // (6-7 of 8 lines, 12-15 of 16 as the VGA scales it); anything taller is
    // the insert block.
    const int lines = end - start + 1;
    return (start > 0 && (lines <= 2 || 3 * lines <= char_height)) ? CursorLook::underline
                                                                   : CursorLook::block;
}

void writer_reset(TermShown &shown) {
    shown.valid = false;
    shown.clear = true;
}

void writer_text(TermShown &s, const WriterCaps &caps, const char *text, std::string &out) {
    out += "\033[m";
    // The last frame may have left the line-drawing set on.
    if (caps.charset == Charset::acs && s.acs != 0) out += caps.acs_off;
    out += "\033[H\033[2J";
    out += text;
    s.acs = 0;
    s.pen = TermPen{};
    s.pen_known = true;
    s.row = s.col = -1;
    writer_reset(s);
}

namespace {

// One frame under way: the terminal's state, what it is to show, and where
// the bytes go.
struct Frame {
    TermShown &s;
    const WriterCaps &caps;
    const FrameView &v;
    std::string &out;
    size_t n = 0;                      // cells on the page
    size_t cursor_at = 0;              // the cell under the cursor; n: none
    size_t tail = 0;                   // from here to the end of the page: blanks in one pen
    const TermPen *deferred = nullptr; // cells in this pen wait for a later pass
    // The terminal's cells and the page's, looked at for every cell of every
    // way: their vectors keep their size (and storage) through a frame.
    const uint16_t *shown = nullptr, *page = nullptr;
};

// Frame `f` from here on compares the cells the terminal shows now.
void look_at_cells(Frame &f) {
    f.shown = f.s.cells.data();
    f.page = f.s.scratch.cells.data();
}

const std::vector<uint16_t> &cells_of(const Frame &f) {
    return f.s.scratch.cells;
}
const CellOut &out_at(const Frame &f, size_t i) {
    return f.s.scratch.out[i];
}
size_t index_of(const Frame &f, int r, int c) {
    return static_cast<size_t>(r) * static_cast<size_t>(f.v.cols) + static_cast<size_t>(c);
}
bool changed(const Frame &f, size_t i) {
    return !f.s.valid || f.shown[i] != f.page[i];
}
// Changed cells in [from, to).
int changes(const Frame &f, size_t from, size_t to) {
    return f.s.scratch.before[to] - f.s.scratch.before[from];
}
bool same_glyph(const CellOut &a, const CellOut &b) {
    return a.acs == b.acs && a.len == b.len && std::memcmp(a.glyph, b.glyph, 4) == 0;
}
bool same_blank(const CellOut &a, const CellOut &b) {
    return a.blank && b.blank && a.pen == b.pen;
}
// Most glyphs are one byte: those go without the copy of a general append.
void put_glyph(std::string &out, const CellOut &o) {
    if (o.len == 1)
        out.push_back(o.glyph[0]);
    else
        out.append(o.glyph, o.len);
}
// Whether changed cell `i` is one the pass leaves for a later one (asked
// at every changed cell: inlined).
[[gnu::always_inline]] inline bool waits(const Frame &f, size_t i) {
    return f.deferred != nullptr && fits(out_at(f, i), *f.deferred, i == f.cursor_at);
}

// A new size or mode: nothing the terminal shows can be kept.
void take_mode(TermShown &s, const FrameView &v) {
    if (s.cols == v.cols && s.rows == v.rows && s.mono == v.mono && s.blinking == v.blinking)
        return;
    s.cols = v.cols;
    s.rows = v.rows;
    s.mono = v.mono;
    s.blinking = v.blinking;
    s.cells.assign(static_cast<size_t>(v.cols) * static_cast<size_t>(v.rows), 0);
    writer_reset(s);
}

// The page's cells and, where they changed, the cells as the terminal is to
// receive them and the runs of background; false when the terminal shows
// them all already.
bool take_page(Frame &f) {
    WriterScratch &w = f.s.scratch;
    w.cells.resize(f.n);
    for (size_t i = 0; i < f.n; ++i)
        w.cells[i] = static_cast<uint16_t>(f.v.page[2 * i] | (f.v.page[2 * i + 1] << 8));
    if (f.s.valid && !f.s.clear && w.cells == f.s.cells) return false;
    make_tables(f.s.tables, f.caps, f.v.mono, f.v.blinking);
    w.out.resize(f.n);
    w.blank_end.resize(f.n);
    for (size_t i = 0; i < f.n; ++i)
        w.out[i] = cell_out(w.cells[i], f.s.tables);
    const size_t cols = static_cast<size_t>(f.v.cols);
    for (size_t i = f.n; i-- > 0;) {
        if (!w.out[i].blank)
            w.blank_end[i] = static_cast<int>(i);
        else if ((i + 1) % cols != 0 && same_blank(w.out[i], w.out[i + 1]))
            w.blank_end[i] = w.blank_end[i + 1];
        else
            w.blank_end[i] = static_cast<int>(i + 1);
    }
    f.tail = f.n;
    while (f.tail > 0 && w.out[f.tail - 1].blank &&
           (f.tail == f.n || same_blank(w.out[f.tail - 1], w.out[f.n - 1])))
        --f.tail;
    return true;
}

void count_changes(Frame &f) {
    std::vector<int> &before = f.s.scratch.before;
    before.resize(f.n + 1);
    // Once per way and pass over the whole page: a plain loop the compiler
    // can keep in registers.
    int *to = before.data();
    int k = 0;
    to[0] = 0;
    if (!f.s.valid) {
        for (size_t i = 0; i < f.n; ++i)
            to[i + 1] = ++k;
        return;
    }
    for (size_t i = 0; i < f.n; ++i) {
        k += f.shown[i] != f.page[i] ? 1 : 0;
        to[i + 1] = k;
    }
}

// Clears the terminal in the commonest background, so that it need not be
// sent again.
void clear_screen(Frame &f) {
    TermShown &s = f.s;
    const std::vector<uint16_t> &cells = cells_of(f);
    if (f.caps.charset == Charset::acs && !f.caps.acs_off.empty()) f.out += f.caps.acs_off;
    s.acs = 0;
    size_t best = cells.size();
    int best_count = 0;
    std::pair<uint16_t, int> counts[16];
    int kinds = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (!out_at(f, i).blank) continue;
        int k = 0;
        while (k < kinds && counts[k].first != cells[i])
            ++k;
        if (k == kinds) {
            if (kinds == 16) continue;
            counts[kinds++] = {cells[i], 0};
        }
        if (++counts[k].second > best_count) {
            best_count = counts[k].second;
            best = i;
        }
    }
    TermPen pen;
    if (best < cells.size()) pen = out_at(f, best).pen;
    emit_pen(f.out, nullptr, pen);
    // The erase leaves the cursor where it was: the first cell drawn is
    // reached by CUP, home or not.
    f.out += "\033[2J";
    s.pen = pen;
    s.pen_known = true;
    s.row = s.col = -1;
    s.wrap_row = -1;
    s.clear = false;
    // Without a background the erase shows, every cell is still to draw.
    if (best < cells.size()) {
        s.cells.assign(cells.size(), cells[best]);
    } else {
        for (size_t i = 0; i < cells.size(); ++i)
            s.cells[i] = static_cast<uint16_t>(~cells[i]);
    }
    s.valid = true;
}

void set_pen(Frame &f, const TermPen &p) {
    TermShown &s = f.s;
    if (s.pen_known && s.pen == p) return;
    emit_pen(f.out, s.pen_known ? &s.pen : nullptr, p);
    s.pen = p;
    s.pen_known = true;
}

// The pen to draw cell `i` in: its own, or for a blank the one of the
// glyph after the blanks, or the one nearest the pen in use that shows it,
// whichever costs least to reach and to leave for that glyph.
void pen_for(Frame &f, const CellOut &o, size_t i) {
    TermShown &s = f.s;
    if (s.pen_known && fits(o, s.pen, i == f.cursor_at)) return;
    if (!s.pen_known || !o.space || i == f.cursor_at) {
        set_pen(f, o.pen);
        return;
    }
    // The next glyph to draw may be in the next row: the pen goes across.
    const size_t cols = static_cast<size_t>(f.v.cols);
    const size_t limit = std::min(f.n, (i / cols + 2) * cols);
    size_t k = i + 1;
    while (k < limit && (!changed(f, k) ||
                         (out_at(f, k).space && out_at(f, k).pen.bg == o.pen.bg) || waits(f, k)))
        ++k;
    const bool ahead = k < limit && !out_at(f, k).space;
    const TermPen *next = ahead ? &out_at(f, k).pen : nullptr;
    TermPen near = s.pen;
    near.bg = o.pen.bg;
    near.blink = o.pen.blink;
    near.underline = near.reverse = false;
    auto cost = [&](const TermPen &p) {
        return sgr_len(&s.pen, p) + (next && !(*next == p) ? sgr_len(&p, *next) : 0);
    };
    TermPen best = o.pen;
    int best_cost = cost(o.pen);
    for (const TermPen *p : {static_cast<const TermPen *>(&near), next}) {
        if (p == nullptr || !fits(o, *p, false)) continue;
        if (const int c = cost(*p); c < best_cost) {
            best = *p;
            best_cost = c;
        }
    }
    set_pen(f, best);
}

// The cursor to (r, c) by a move alone.
void go(Frame &f, int r, int c) {
    TermShown &s = f.s;
    if (s.row != r || s.col != c) emit_move(f.out, s.row, s.col, r, c);
    s.row = r;
    s.col = c;
    s.wrap_row = -1;
}

// The cursor to cell `i` at (r, c) for a glyph: where the terminal waits
// to wrap into this row, the glyph itself gets there; a short gap of
// unchanged cells in the same pen and set costs less sent again than a
// move.
void reach(Frame &f, int r, int c, size_t i) {
    TermShown &s = f.s;
    const bool wrapping = f.caps.wrap && r > 0 && s.wrap_row == r - 1;
    if (wrapping) {
        s.row = r;
        s.col = 0;
    }
    if (s.row == r && s.col == c) return;
    const int move = wrapping ? move_len(-1, -1, r, c) : move_len(s.row, s.col, r, c);
    if (s.row == r && s.col >= 0 && s.col < c && s.pen_known) {
        int bytes = 0;
        bool same = true;
        for (size_t g = i - static_cast<size_t>(c - s.col); g < i && same && bytes <= move; ++g) {
            const CellOut &o = out_at(f, g);
            same = fits(o, s.pen, g == f.cursor_at) && (o.acs ? 1 : 0) == s.acs;
            bytes += o.len;
        }
        if (same && bytes <= move) {
            for (size_t g = i - static_cast<size_t>(c - s.col); g < i; ++g)
                put_glyph(f.out, out_at(f, g));
            s.col = c;
            s.wrap_row = -1;
            return;
        }
    }
    if (wrapping) s.row = s.col = -1;
    go(f, r, c);
}

// A changed blank at (r, c): the rest of the page, the rest of the row, or
// a long run in the row by one erase instead of the blanks (where the
// terminal repeats, a blank and a repetition cost less mid-row). True when
// it erased; `c` is then the last cell erased, `done` set for the page.
bool erase_run(Frame &f, int r, int &c, bool &done) {
    const size_t i = index_of(f, r, c);
    const CellOut &o = out_at(f, i);
    const size_t end = static_cast<size_t>(f.s.scratch.blank_end[i]);
    const size_t row_end = index_of(f, r + 1, 0);
    char ech[16];
    const char *erase = nullptr;
    size_t upto = 0;
    if (i >= f.tail && changes(f, i, f.n) >= 4) {
        erase = "\033[J";
        upto = f.n;
    } else if (end == row_end && changes(f, i, end) >= 4) {
        erase = "\033[K";
        upto = end;
    } else if (f.caps.ech && f.caps.rep == Repeat::none) {
        // The erase and the move past it against the blanks themselves.
        const int k = static_cast<int>(end - i);
        const int cost = 3 + digits(k) + (end < row_end ? 3 + digits(k) : 0);
        if (cost < changes(f, i, end)) {
            ech[0] = '\033';
            ech[1] = '[';
            const int len = 2 + put_num(ech + 2, k);
            ech[len] = 'X';
            ech[len + 1] = 0;
            erase = ech;
            upto = end;
        }
    }
    if (erase == nullptr) return false;
    go(f, r, c);
    set_pen(f, o.pen);
    f.out += erase;
    for (size_t k = i; k < upto; ++k)
        f.s.cells[k] = cells_of(f)[k];
    done = upto == f.n;
    c = static_cast<int>(upto - index_of(f, r, 0)) - 1;
    return true;
}

// After the glyph of cell `i` at (r, c): a run of the same glyph (a
// border, a bar) by repetition, where the terminal is known to repeat it;
// `c` is then the last cell repeated. Short of the last two columns: some
// emulators (libvterm) take a repetition that stops there for one that
// wrapped.
void repeat_run(Frame &f, int r, int &c, size_t i) {
    const CellOut &o = out_at(f, i);
    if (f.caps.rep == Repeat::none || o.acs || (f.caps.rep == Repeat::ascii && o.len != 1)) return;
    const size_t stop = index_of(f, r + 1, 0) - 2;
    size_t last = i;
    for (size_t j = i + 1;
         j < stop && same_glyph(out_at(f, j), o) && fits(out_at(f, j), f.s.pen, j == f.cursor_at);
         ++j)
        if (changed(f, j)) last = j;
    const int k = static_cast<int>(last - i);
    if (k == 0 || 3 + digits(k) >= k * o.len) return;
    add_csi(f.out, k, 'b');
    for (size_t j = i + 1; j <= last; ++j)
        f.s.cells[j] = cells_of(f)[j];
    c += k;
}

// Whether the run from cell `i` at (r, c) in another pen than the one in
// use is better left for later: where the row goes on in the pen in use,
// moving past the run and coming back for it in a later pass costs less
// than changing the pen there and back. The run goes on over blanks that
// either pen shows, up to its last cell that the pen in use does not. With
// `alone`, the later pass is taken to change pens for a run of its own (a
// word in its own colour) too, where a run beside one in its pen in the
// row above or below (a shadow) shares the change with it. The end of the
// run when it is put off, else 0.
size_t put_off(const Frame &f, int r, int c, size_t i, bool alone) {
    const TermShown &s = f.s;
    const CellOut &o = out_at(f, i);
    if (!s.pen_known || s.row != r || s.col != c || f.caps.charset == Charset::acs ||
        fits(o, s.pen, i == f.cursor_at))
        return 0;
    const size_t row_end = index_of(f, r + 1, 0);
    size_t j = i, last = i;
    for (; j < row_end && changed(f, j) && fits(out_at(f, j), o.pen, j == f.cursor_at); ++j)
        if (!fits(out_at(f, j), s.pen, j == f.cursor_at)) last = j;
    j = last + 1;
    // Short runs only (a shadow, a gap in a field): a long one is a row of
    // its own that the next pass would move to and change pens for again.
    if (j == row_end || j - i > 12 || !changed(f, j) ||
        !fits(out_at(f, j), s.pen, j == f.cursor_at))
        return 0;
    const int there_and_back = sgr_len(&s.pen, o.pen) + sgr_len(&o.pen, s.pen);
    int later = move_len(r, c, r, c + static_cast<int>(j - i)) + move_len(-1, -1, r, c);
    const size_t cols = static_cast<size_t>(f.v.cols);
    const auto beside = [&](size_t k) { return changed(f, k) && out_at(f, k).pen == o.pen; };
    if (alone && !(r + 1 < f.v.rows && beside(i + cols)) && !(r > 0 && beside(i - cols)))
        later += sgr_len(&s.pen, o.pen);
    return later < there_and_back ? j : 0;
}

// The glyph of changed cell `i` at (r, c), and with `repeat` the run of it
// that follows; `c` is then the last cell drawn.
void draw_cell(Frame &f, int r, int &c, size_t i, bool repeat) {
    TermShown &s = f.s;
    const CellOut &o = out_at(f, i);
    reach(f, r, c, i);
    pen_for(f, o, i);
    if (f.caps.charset == Charset::acs && (o.acs ? 1 : 0) != s.acs) {
        f.out += o.acs ? f.caps.acs_on : f.caps.acs_off;
        s.acs = o.acs ? 1 : 0;
    }
    put_glyph(f.out, o);
    s.cells[i] = cells_of(f)[i];
    if (repeat) repeat_run(f, r, c, i);
    s.wrap_row = -1;
    if (c + 1 < f.v.cols) {
        s.col = c + 1;
    } else {
        // After the last column the terminal waits to wrap.
        s.row = s.col = -1;
        s.wrap_row = r;
    }
}

// How a pass draws the changes: in page order, or putting runs in another
// pen off until a later pass, where a run of its own pays for its pen there
// or not.
enum class Pass { all, put_off, put_off_alone };

void draw_changes(Frame &f, Pass pass) {
    bool done = false;
    for (int r = 0; r < f.v.rows && !done; ++r) {
        for (int c = 0; c < f.v.cols && !done; ++c) {
            const size_t i = index_of(f, r, c);
            if (!changed(f, i)) continue;
            const CellOut &o = out_at(f, i);
            if (o.blank && erase_run(f, r, c, done)) continue;
            if (waits(f, i) && !(f.s.pen_known && fits(o, f.s.pen, i == f.cursor_at))) continue;
            if (const size_t end =
                    pass == Pass::all ? 0 : put_off(f, r, c, i, pass == Pass::put_off_alone);
                end > 0) {
                c += static_cast<int>(end - i) - 1;
                continue;
            }
            draw_cell(f, r, c, i, true);
        }
    }
}

// Whether changed cell `i` at (r, c) is a glyph that the glyphs joined to
// it in its row (by changed cells) do not share a pen with: the side of a
// box, whose rows would change pens for it twice. With `between`, only one
// that has such glyphs on both sides (not the side of a box after a margin,
// whose row changes pens there anyway).
bool stands_apart(const Frame &f, int r, int c, size_t i, bool between) {
    const CellOut &o = out_at(f, i);
    if (!changed(f, i)) return false;
    if (o.space) {
        // A blank that neither changed cell beside it can be drawn with (a
        // margin down a box's side).
        if (between || i == f.cursor_at) return false;
        for (const int step : {-1, 1}) {
            const int k = c + step;
            if (k < 0 || k >= f.v.cols) continue;
            const size_t j = index_of(f, r, k);
            // Changed in this frame, whether drawn already down its own column
            // or not.
            const bool was = !f.s.valid || f.s.scratch.start_cells[j] != f.s.scratch.cells[j];
            if (was && fits(o, out_at(f, j).pen, false)) return false;
        }
        return true;
    }
    for (const int step : {-1, 1}) {
        bool glyph = false;
        for (int k = c + step; k >= 0 && k < f.v.cols; k += step) {
            const size_t j = index_of(f, r, k);
            if (!changed(f, j)) break;
            if (out_at(f, j).space) continue;
            if (out_at(f, j).pen == o.pen) return false;
            glyph = true;
            break;
        }
        if (between && !glyph) return false;
    }
    return true;
}

// Beside a column between two runs at (r, c): the blanks from column
// `from` on that `pen` shows, up to a cell in the pen of the run before
// column c (the gap between two fields after their shadow, or above the
// shadow's top), in the column's pen, so that a row that leaves those runs
// for later moves past them in one move instead of two.
void draw_gap(Frame &f, int r, int c, int from, const TermPen &pen) {
    if (c == 0 || r < 0) return;
    int end = from;
    while (end < f.v.cols && changed(f, index_of(f, r, end)) &&
           out_at(f, index_of(f, r, end)).space && fits(out_at(f, index_of(f, r, end)), pen, false))
        ++end;
    const size_t before = index_of(f, r, c - 1), after = index_of(f, r, end);
    if (end == from || end == f.v.cols || !changed(f, before) || !changed(f, after)) return;
    const CellOut &blank = out_at(f, index_of(f, r, from));
    if (!(out_at(f, after).pen == out_at(f, before).pen)) return;
    if (!(f.s.pen_known && fits(blank, f.s.pen, false))) set_pen(f, pen);
    for (int k = from; k < end; ++k) {
        int col = k;
        draw_cell(f, r, col, index_of(f, r, k), false);
    }
}

// Below a column between two runs: the row of glyphs in its pen that takes
// in the cell below its last (the foot of a shadow), glyph to glyph, while
// the pen is set.
void draw_foot(Frame &f, int r, int c) {
    if (r >= f.v.rows) return;
    const size_t i = index_of(f, r, c);
    const TermPen pen = out_at(f, i).pen;
    if (!changed(f, i) || out_at(f, i).space) return;
    const auto in_pen = [&](int k) {
        const size_t j = index_of(f, r, k);
        return changed(f, j) && j != f.cursor_at && fits(out_at(f, j), pen, false);
    };
    const auto glyph = [&](int k) { return !out_at(f, index_of(f, r, k)).space; };
    int first = c, last = c;
    for (int k = c - 1; k >= 0 && in_pen(k); --k)
        if (glyph(k)) first = k;
    for (int k = c + 1; k < f.v.cols && in_pen(k); ++k)
        if (glyph(k)) last = k;
    for (int k = first; k <= last; ++k) {
        int col = k;
        draw_cell(f, r, col, index_of(f, r, k), false);
    }
}

// The glyphs that stand apart (`between` as above) in runs of three rows or
// more down one column, drawn column by column: a cell below the last costs
// an LF and a BS. False when there are none.
bool draw_columns(Frame &f, bool between) {
    bool any = false;
    for (int c = 0; c < f.v.cols; ++c) {
        for (int r = 0; r < f.v.rows;) {
            const size_t i = index_of(f, r, c);
            if (!stands_apart(f, r, c, i, between)) {
                ++r;
                continue;
            }
            int end = r + 1;
            while (end < f.v.rows && stands_apart(f, end, c, index_of(f, end, c), between) &&
                   out_at(f, index_of(f, end, c)).pen == out_at(f, i).pen)
                ++end;
            if (end - r >= 3) {
                any = true;
                const TermPen pen = out_at(f, i).pen;
                if (between) draw_gap(f, r - 1, c, c, pen);
                for (int k = r; k < end; ++k) {
                    int col = c;
                    draw_cell(f, k, col, index_of(f, k, c), false);
                    if (between) draw_gap(f, k, c, c + 1, pen);
                }
                if (between) draw_foot(f, end, c);
            }
            r = end;
        }
    }
    return any;
}

// What the changes leave of the terminal's state besides its cells.
struct DrawnState {
    TermPen pen;
    bool pen_known;
    int acs, row, col, wrap_row;
};
DrawnState drawn_state(const TermShown &s) {
    return {s.pen, s.pen_known, s.acs, s.row, s.col, s.wrap_row};
}
void set_drawn_state(TermShown &s, const DrawnState &d) {
    s.pen = d.pen;
    s.pen_known = d.pen_known;
    s.acs = d.acs;
    s.row = d.row;
    s.col = d.col;
    s.wrap_row = d.wrap_row;
}

// The pen whose runs of changed glyphs, left for a pass of their own, spare
// the rows around them the most: each run spares the changes into it and
// out of it but the one between its neighbours, and costs about two moves
// instead, one past it and one to it. False when no pen spares anything.
bool deferred_pen(const Frame &f, TermPen &pen) {
    struct Saving {
        TermPen pen;
        int bytes;
    };
    Saving savings[16];
    int kinds = 0;
    const auto add = [&](const TermPen &p, int bytes) {
        int k = 0;
        while (k < kinds && !(savings[k].pen == p))
            ++k;
        if (k == kinds) {
            if (kinds == 16) return;
            savings[kinds++] = {p, 0};
        }
        savings[k].bytes += bytes;
    };
    constexpr int moves = 8;
    // The pens of the last three runs of glyphs in page order (a row goes
    // on into the next): the middle one is priced when the next begins. A
    // run at either end of the changes has a move beside it anyway.
    const TermPen *run[3] = {nullptr, nullptr, nullptr};
    const auto next = [&](const TermPen *p) {
        run[0] = run[1];
        run[1] = run[2];
        run[2] = p;
        if (run[0] && run[1] && run[2])
            add(*run[1], sgr_len(run[0], *run[1]) + sgr_len(run[1], *run[2]) -
                             sgr_len(run[0], *run[2]) - moves);
    };
    const WriterScratch &w = f.s.scratch;
    for (size_t i = 0; i < f.n; ++i) {
        // Cells drawn already (down their columns) are passed over.
        if (!changed(f, i)) {
            if (w.start_cells[i] == w.cells[i]) run[0] = run[1] = run[2] = nullptr;
            continue;
        }
        const CellOut &o = out_at(f, i);
        if (!o.space && !(run[2] && *run[2] == o.pen)) next(&o.pen);
    }
    int best = -1;
    for (int k = 0; k < kinds; ++k)
        if (savings[k].bytes > 0 && (best < 0 || savings[k].bytes > savings[best].bytes)) best = k;
    if (best < 0) return false;
    pen = savings[best].pen;
    return true;
}

// The changes drawn in several ways: in page order, with runs put off for
// a second pass (the pens of runs alone counted or not), with the sides of
// boxes drawn first down their columns, and with the glyphs between two
// runs in one pen (a shadow between fields) down their columns and the runs
// of one pen (the fields) left for a pass of their own; the shortest is
// sent.
void draw_cheapest(Frame &f) {
    TermShown &s = f.s;
    WriterScratch &w = s.scratch;
    struct Way {
        bool columns;
        Pass pass;
        bool defer = false;
        bool between = false;
    };
    static constexpr Way ways[] = {{false, Pass::put_off},      {false, Pass::all},
                                   {true, Pass::put_off},       {false, Pass::put_off_alone},
                                   {true, Pass::put_off_alone}, {true, Pass::put_off, true, true}};
    TermPen deferred;
    const DrawnState start = drawn_state(s);
    w.start_cells.assign(s.cells.begin(), s.cells.end());
    DrawnState best{};
    bool have = false;
    // A pass that puts nothing off draws as one in page order does, and one
    // that also prices runs alone puts off no more: those ways are not
    // tried again.
    bool put_off_any[2] = {true, true};
    for (const Way &way : ways) {
        if (!way.defer && way.pass != Pass::put_off && !put_off_any[way.columns ? 1 : 0]) continue;
        if (have) {
            s.cells.assign(w.start_cells.begin(), w.start_cells.end());
            set_drawn_state(s, start);
        }
        w.trial.clear();
        Frame t{s, f.caps, f.v, w.trial, f.n, f.cursor_at, f.tail};
        look_at_cells(t);
        count_changes(t);
        const bool drawn = way.columns && draw_columns(t, way.between);
        if (way.columns && !drawn && !way.defer) {
            put_off_any[1] = false;
            continue;
        }
        if (way.defer) {
            // Chosen from what the columns left; without one, the columns
            // and the gaps they took along may still spare pens.
            if (drawn) count_changes(t);
            if (deferred_pen(t, deferred))
                t.deferred = &deferred;
            else if (!drawn)
                continue;
        }
        draw_changes(t, way.pass);
        t.deferred = nullptr;
        if (way.pass != Pass::all) {
            count_changes(t);
            if (way.pass == Pass::put_off && !way.defer)
                put_off_any[way.columns ? 1 : 0] = w.before[f.n] > 0;
            if (w.before[f.n] > 0) draw_changes(t, Pass::all);
        }
        // Ties go to the earlier way.
        if (have && w.trial.size() >= w.other.size()) continue;
        w.other.swap(w.trial);
        w.other_cells.assign(s.cells.begin(), s.cells.end());
        best = drawn_state(s);
        have = true;
    }
    f.out += w.other;
    s.cells.swap(w.other_cells);
    set_drawn_state(s, best);
}

void place_cursor(Frame &f) {
    TermShown &s = f.s;
    const FrameView &v = f.v;
    CursorLook want = writer_cursor_look(v.cursor_start, v.cursor_end, v.char_height);
    if (f.cursor_at == f.n) want = CursorLook::hidden;
    if (want == CursorLook::hidden) {
        if (s.cursor_on != 0) f.out += f.caps.cursor_hide;
        s.cursor_on = 0;
        return;
    }
    go(f, v.cursor_row, v.cursor_col);
    if (s.cursor_on != 1) {
        f.out += f.caps.cursor_show;
        s.cursor_on = 1;
        // DECSCUSR shapes outlast hiding; terminfo's own strings may not.
        const std::string &block = f.caps.shape_block;
        const bool decscusr = block.size() > 2 && block.compare(block.size() - 2, 2, " q") == 0;
        if (!decscusr)
            s.shape = f.caps.shape_underline == f.caps.cursor_show ? CursorLook::underline
                                                                   : CursorLook::unknown;
    }
    if (s.shape != want) {
        f.out += want == CursorLook::block ? f.caps.shape_block : f.caps.shape_underline;
        s.shape = want;
    }
}

} // namespace

void writer_frame(TermShown &s, const WriterCaps &caps, const FrameView &v, std::string &out) {
    take_mode(s, v);
    Frame f{s, caps, v, out};
    f.n = static_cast<size_t>(v.cols) * static_cast<size_t>(v.rows);
    const bool on_page = v.cursor_visible && v.cursor_row >= 0 && v.cursor_row < v.rows &&
                         v.cursor_col >= 0 && v.cursor_col < v.cols;
    f.cursor_at = on_page ? index_of(f, v.cursor_row, v.cursor_col) : f.n;
    if (take_page(f)) {
        if (s.clear) clear_screen(f);
        look_at_cells(f);
        draw_cheapest(f);
    }
    s.valid = true;
    place_cursor(f);
}

std::string writer_console_text(const char *text, uint8_t attr, const WriterCaps &caps) {
    std::string out;
    bool blank = false;
    emit_pen(out, nullptr, writer_pen(attr, !caps.colour, true, caps.colors16, &blank));
    bool acs = false;
    for (const char *p = text; *p; ++p) {
        const uint8_t ch = static_cast<uint8_t>(*p);
        if (ch == '\r' || ch == '\n' || ch == '\b' || ch == '\a') {
            out += static_cast<char>(ch);
            continue;
        }
        char g[4];
        uint8_t len = 0;
        const bool in_acs = glyph_of(blank ? ' ' : ch, caps, g, len);
        if (in_acs != acs) {
            out += in_acs ? caps.acs_on : caps.acs_off;
            acs = in_acs;
        }
        out.append(g, len);
    }
    if (acs) out += caps.acs_off;
    out += "\033[m";
    return out;
}

std::string writer_plain_text(const FrameView &v, Charset charset) {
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
            const bool frame = (ch >= 0xB0 && ch <= 0xDF);
            const bool hidden = !v.mono && (attr & 0x0F) == ((attr >> 4) & 0x07);
            if (blank || frame || hidden || ch == 0 || ch == 0xFF) ch = ' ';
            if (ch == ' ' && line.empty()) continue;
            char g[4] = {static_cast<char>(ch)};
            if (charset == Charset::utf8)
                line.append(g, static_cast<size_t>(cp437_utf8(ch, g)));
            else
                line += ch >= 0x20 && ch < 0x7F ? g[0] : cp437_ascii(ch);
            if (ch != ' ') kept = line.size();
        }
        line.resize(kept);
        if (!line.empty()) text += line + "\n";
    }
    return text;
}
