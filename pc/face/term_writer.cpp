#include "pc/face/term_writer.h"

#include "pc/machine/cp437.h"

#include <cstdio>
#include <cstring>

namespace {

// BIOS colours put blue in bit 0 and red in bit 2; ANSI the other way round.
int ansi_of(int bios) {
    return ((bios & 1) << 2) | (bios & 2) | ((bios & 4) >> 2);
}

// Decimal digits without printf: the writer runs at every key.
int put_num(char *to, int n) {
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

void add_num(std::string &out, int n) {
    char buf[12];
    out.append(buf, static_cast<size_t>(put_num(buf, n)));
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

// One SGR that takes the terminal from `from` (unknown when null) to `to`:
// the changes alone, or a reset and the whole pen where that is shorter.
void emit_pen(std::string &out, const TermPen *from, const TermPen &to) {
    Sgr sgr = full_sgr(to);
    if (from != nullptr) {
        Sgr delta;
        if (from->bold != to.bold) delta.add(to.bold ? 1 : 22);
        if (from->underline != to.underline) delta.add(to.underline ? 4 : 24);
        if (from->blink != to.blink) delta.add(to.blink ? 5 : 25);
        if (from->reverse != to.reverse) delta.add(to.reverse ? 7 : 27);
        if (from->fg != to.fg) delta.add(fg_code(to.fg));
        if (from->bg != to.bg) delta.add(bg_code(to.bg));
        if (delta.len == 0) return;
        if (delta.len <= sgr.len) sgr = delta;
    }
    if (sgr.len == 1 && sgr.text[0] == '0') sgr.len = 0;
    char buf[52] = {'\033', '['};
    std::memcpy(buf + 2, sgr.text, static_cast<size_t>(sgr.len));
    buf[2 + sgr.len] = 'm';
    out.append(buf, static_cast<size_t>(sgr.len + 3));
}

int digits(int n) {
    return n >= 100 ? 3 : n >= 10 ? 2 : 1;
}

// The shortest of CUP, CHA and the relative moves (all VT100) from the
// cursor at (row, col), -1 when unknown, to (r, c).
void emit_move(std::string &out, int row, int col, int r, int c) {
    if (row == r && col >= 0) {
        if (c > col && digits(c - col) < digits(c + 1))
            add_csi(out, c - col, 'C');
        else
            add_csi(out, c + 1, 'G');
    } else if (col == c && row >= 0) {
        add_csi(out, r > row ? r - row : row - r, r > row ? 'B' : 'A');
    } else if (r == 0 && c == 0) {
        out += "\033[H";
    } else if (c == 0) {
        add_csi(out, r + 1, 'H');
    } else {
        out += "\033[";
        add_num(out, r + 1);
        out += ';';
        add_num(out, c + 1);
        out += 'H';
    }
}

int move_len(int row, int col, int r, int c) {
    if (row == r && col >= 0)
        return 3 + (c > col && digits(c - col) < digits(c + 1) ? digits(c - col) : digits(c + 1));
    if (col == c && row >= 0) return 3 + digits(r > row ? r - row : row - r);
    if (r == 0 && c == 0) return 3;
    if (c == 0) return 3 + digits(r + 1);
    return 4 + digits(r + 1) + digits(c + 1);
}

// A cell as the terminal receives it.
struct CellOut {
    TermPen pen;
    char glyph[4];
    uint8_t len;
    bool acs;   // a character of the line-drawing set
    bool blank; // nothing but the background: an erase shows it too
    bool space; // a blank glyph: its foreground and boldness do not show
};

// A blank shows the same in any pen of its background (no underline, no
// reverse); the cell under the cursor keeps its own, as the cursor may take
// its colour.
bool fits(const CellOut &o, const TermPen &pen, bool cursor_cell) {
    if (o.pen == pen) return true;
    if (!o.space || cursor_cell) return false;
    return o.pen.bg == pen.bg && o.pen.blink == pen.blink && !o.pen.underline && !o.pen.reverse &&
           !pen.underline && !pen.reverse;
}

// The pens of the 256 attributes, made again only when what they depend on
// changes; with them, whether a blank in the attribute is one an erase
// shows. Erased cells take the background (and, in libvterm, the
// foreground) of the pen, never its other attributes; without bce only the
// terminal's default colours.
struct PenTable {
    TermPen pen[256];
    bool blank[256];
    bool erasable[256];
    int made_for = -1;
    const PenTable &for_frame(const WriterCaps &caps, bool mono, bool blinking) {
        const bool mapped = !mono && !caps.colour;
        const int key = (mono ? 1 : 0) | (blinking ? 2 : 0) | (caps.colors16 ? 4 : 0) |
                        (caps.bce ? 8 : 0) | (mapped ? 16 : 0);
        if (key != made_for) {
            for (int a = 0; a < 256; ++a) {
                const uint8_t attr = static_cast<uint8_t>(a);
                const TermPen p = mapped
                                      ? writer_mono_pen(attr, blinking, &blank[a])
                                      : writer_pen(attr, mono, blinking, caps.colors16, &blank[a]);
                pen[a] = p;
                erasable[a] = !p.bold && !p.underline && !p.blink && !p.reverse &&
                              (caps.bce || (p.fg < 0 && p.bg < 0));
            }
            made_for = key;
        }
        return *this;
    }
};

// The glyphs of the 256 codes in the terminal's character set, made again
// only when the set changes.
struct GlyphTable {
    char glyph[256][4] = {}; // unused bytes stay 0, so that glyphs compare whole
    uint8_t len[256] = {};
    bool acs[256] = {};
    bool made = false;
    Charset charset = Charset::utf8;
    char acs_map[128] = {};
    const GlyphTable &for_frame(const WriterCaps &caps) {
        if (made && charset == caps.charset &&
            std::memcmp(acs_map, caps.acs_map, sizeof acs_map) == 0)
            return *this;
        made = true;
        charset = caps.charset;
        std::memcpy(acs_map, caps.acs_map, sizeof acs_map);
        for (int code = 0; code < 256; ++code) {
            const uint8_t ch = code == 0 ? ' ' : static_cast<uint8_t>(code);
            char *g = glyph[code];
            std::memset(g, 0, 4);
            acs[code] = false;
            if (caps.charset == Charset::utf8 || (ch >= 0x20 && ch < 0x7F)) {
                len[code] = static_cast<uint8_t>(cp437_utf8(ch, g));
                continue;
            }
            len[code] = 1;
            const char letter = caps.charset == Charset::acs ? cp437_acs(ch) : 0;
            const char mapped = letter ? caps.acs_map[static_cast<uint8_t>(letter) & 0x7F] : 0;
            if (mapped) {
                g[0] = mapped;
                acs[code] = true;
            } else {
                g[0] = cp437_ascii(ch);
            }
        }
        return *this;
    }
};

CellOut cell_out(uint16_t cell, const PenTable &pens, const GlyphTable &glyphs) {
    CellOut o;
    const uint8_t attr = static_cast<uint8_t>(cell >> 8);
    o.pen = pens.pen[attr];
    uint8_t ch = static_cast<uint8_t>(cell);
    if (pens.blank[attr] || ch == 0) ch = ' ';
    std::memcpy(o.glyph, glyphs.glyph[ch], 4);
    o.len = glyphs.len[ch];
    o.acs = glyphs.acs[ch];
    o.space = ch == ' ';
    o.blank = o.space && pens.erasable[attr];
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

// The frame's cells as the terminal is to receive them, and where runs of
// background begin and end.
struct Target {
    std::vector<CellOut> out;
    std::vector<int> blank_end; // end of the run of blanks in one pen from here (in the row)
};

bool same_glyph(const CellOut &a, const CellOut &b) {
    return a.acs == b.acs && a.len == b.len && std::memcmp(a.glyph, b.glyph, 4) == 0;
}

bool same_blank(const CellOut &a, const CellOut &b) {
    return a.blank && b.blank && a.pen == b.pen;
}

void clear_screen(TermShown &s, const WriterCaps &caps, const std::vector<uint16_t> &cells,
                  const Target &t, std::string &out) {
    if (caps.charset == Charset::acs && !caps.acs_off.empty()) out += caps.acs_off;
    s.acs = 0;
    // Erase in the commonest background, so that it need not be sent again.
    size_t best = cells.size();
    int best_count = 0;
    std::vector<std::pair<uint16_t, int>> counts;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (!t.out[i].blank) continue;
        auto it = counts.begin();
        while (it != counts.end() && it->first != cells[i])
            ++it;
        if (it == counts.end()) {
            if (counts.size() >= 16) continue;
            counts.push_back({cells[i], 0});
            it = counts.end() - 1;
        }
        if (++it->second > best_count) {
            best_count = it->second;
            best = i;
        }
    }
    TermPen pen;
    if (best < cells.size()) pen = t.out[best].pen;
    emit_pen(out, nullptr, pen);
    out += "\033[H\033[2J";
    s.pen = pen;
    s.pen_known = true;
    s.row = s.col = 0;
    s.clear = false;
    if (best < cells.size()) {
        s.cells.assign(cells.size(), cells[best]);
        s.valid = true;
    } else {
        s.valid = false;
    }
}

} // namespace

void writer_frame(TermShown &s, const WriterCaps &caps, const FrameView &v, std::string &out) {
    const size_t n = static_cast<size_t>(v.cols) * static_cast<size_t>(v.rows);
    if (s.cols != v.cols || s.rows != v.rows || s.mono != v.mono || s.blinking != v.blinking) {
        s.cols = v.cols;
        s.rows = v.rows;
        s.mono = v.mono;
        s.blinking = v.blinking;
        s.cells.assign(n, 0);
        writer_reset(s);
    }
    // Scratch for the frame, kept from one frame to the next.
    static std::vector<uint16_t> cells;
    static Target t;
    static std::vector<int> before; // changed cells before each index
    cells.resize(n);
    for (size_t i = 0; i < n; ++i)
        cells[i] = static_cast<uint16_t>(v.page[2 * i] | (v.page[2 * i + 1] << 8));
    const bool same_cells = s.valid && !s.clear && cells == s.cells;
    if (!same_cells) {
        t.out.resize(n);
        t.blank_end.resize(n);
        static PenTable pen_table;
        static GlyphTable glyph_table;
        const PenTable &pens = pen_table.for_frame(caps, v.mono, v.blinking);
        const GlyphTable &glyphs = glyph_table.for_frame(caps);
        for (size_t i = 0; i < n; ++i)
            t.out[i] = cell_out(cells[i], pens, glyphs);
        for (size_t i = n; i-- > 0;) {
            const bool row_end = (i + 1) % static_cast<size_t>(v.cols) == 0;
            if (!t.out[i].blank)
                t.blank_end[i] = static_cast<int>(i);
            else if (!row_end && same_blank(t.out[i], t.out[i + 1]))
                t.blank_end[i] = t.blank_end[i + 1];
            else
                t.blank_end[i] = static_cast<int>(i + 1);
        }
    }
    // From `tail` to the end of the page: blanks in one pen (an erase below).
    size_t tail = n;
    while (!same_cells && tail > 0 && t.out[tail - 1].blank &&
           (tail == n || same_blank(t.out[tail - 1], t.out[n - 1])))
        --tail;

    if (s.clear) clear_screen(s, caps, cells, t, out);
    auto changed = [&](size_t i) { return !s.valid || s.cells[i] != cells[i]; };
    before.resize(n + 1);
    before[0] = 0;
    if (!same_cells)
        for (size_t i = 0; i < n; ++i)
            before[i + 1] = before[i] + (changed(i) ? 1 : 0);
    // Changed cells in [from, to).
    auto changes = [&](size_t from, size_t to) { return before[to] - before[from]; };
    auto set_pen = [&](const TermPen &p) {
        if (!s.pen_known || !(s.pen == p)) {
            emit_pen(out, s.pen_known ? &s.pen : nullptr, p);
            s.pen = p;
            s.pen_known = true;
        }
    };
    auto go = [&](int r, int c) {
        if (s.row != r || s.col != c) emit_move(out, s.row, s.col, r, c);
        s.row = r;
        s.col = c;
    };

    const size_t cursor_at = v.cursor_visible && v.cursor_row >= 0 && v.cursor_row < v.rows &&
                                     v.cursor_col >= 0 && v.cursor_col < v.cols
                                 ? static_cast<size_t>(v.cursor_row) * static_cast<size_t>(v.cols) +
                                       static_cast<size_t>(v.cursor_col)
                                 : n;
    std::string ech;
    bool done = same_cells;
    for (int r = 0; r < v.rows && !done; ++r) {
        for (int c = 0; c < v.cols; ++c) {
            const size_t i =
                static_cast<size_t>(r) * static_cast<size_t>(v.cols) + static_cast<size_t>(c);
            if (!changed(i)) continue;
            const CellOut &o = t.out[i];
            if (o.blank) {
                const size_t end = static_cast<size_t>(t.blank_end[i]);
                const size_t row_end = static_cast<size_t>(r + 1) * static_cast<size_t>(v.cols);
                // The rest of the page, the rest of the row, or a long run in
                // the row: one erase instead of the blanks (where the terminal
                // repeats, a blank and a repetition cost less mid-row).
                const char *erase = nullptr;
                size_t upto = 0;

                if (i >= tail && changes(i, n) >= 4) {
                    erase = "\033[J";
                    upto = n;
                } else if (end == row_end && changes(i, end) >= 4) {
                    erase = "\033[K";
                    upto = end;
                } else if (caps.ech && !caps.rep && changes(i, end) >= 10) {
                    ech.clear();
                    add_csi(ech, static_cast<int>(end - i), 'X');
                    erase = ech.c_str();
                    upto = end;
                }
                if (erase) {
                    go(r, c);
                    set_pen(o.pen);
                    out += erase;
                    for (size_t k = i; k < upto; ++k)
                        s.cells[k] = cells[k];
                    if (upto == n) {
                        done = true;
                        break;
                    }
                    c = static_cast<int>(upto -
                                         static_cast<size_t>(r) * static_cast<size_t>(v.cols)) -
                        1;
                    continue;
                }
            }
            if (s.row != r || s.col != c) {
                bool filled = false;
                if (s.row == r && s.col >= 0 && s.col < c && s.pen_known) {
                    // A short gap of unchanged cells in the same pen and set
                    // costs less sent again than a cursor move.
                    int bytes = 0;
                    bool same = true;
                    for (int g = s.col; g < c && same; ++g) {
                        const CellOut &go_ = t.out[i - static_cast<size_t>(c - g)];
                        const size_t gi = i - static_cast<size_t>(c - g);
                        same = fits(go_, s.pen, gi == cursor_at) && (go_.acs ? 1 : 0) == s.acs;
                        bytes += go_.len;
                    }
                    if (same && bytes <= move_len(s.row, s.col, r, c)) {
                        for (int g = s.col; g < c; ++g) {
                            const CellOut &go_ = t.out[i - static_cast<size_t>(c - g)];
                            out.append(go_.glyph, go_.len);
                        }
                        filled = true;
                    }
                }
                if (!filled) emit_move(out, s.row, s.col, r, c);
                s.row = r;
                s.col = c;
            }
            if (!s.pen_known || !fits(o, s.pen, i == cursor_at)) set_pen(o.pen);
            if (caps.charset == Charset::acs && (o.acs ? 1 : 0) != s.acs) {
                out += o.acs ? caps.acs_on : caps.acs_off;
                s.acs = o.acs ? 1 : 0;
            }
            out.append(o.glyph, o.len);
            s.cells[i] = cells[i];
            if (caps.rep && !o.acs) {
                // A run of one glyph (a border, a bar): the rest by repetition.
                // Short of the last two columns: some emulators (libvterm)
                // take a repetition that stops there for one that wrapped.
                const size_t row_end = static_cast<size_t>(r + 1) * static_cast<size_t>(v.cols) - 2;
                size_t last = i;
                for (size_t j = i + 1; j < row_end && same_glyph(t.out[j], o) &&
                                       fits(t.out[j], s.pen, j == cursor_at);
                     ++j)
                    if (changed(j)) last = j;
                const int k = static_cast<int>(last - i);
                if (k > 0 && 3 + digits(k) < k * o.len) {
                    add_csi(out, k, 'b');
                    for (size_t j = i + 1; j <= last; ++j)
                        s.cells[j] = cells[j];
                    c += k;
                }
            }
            // After the last column the terminal waits to wrap: position unknown.
            s.col = c + 1 < v.cols ? c + 1 : -1;
            if (s.col < 0) s.row = -1;
        }
    }
    s.valid = true;

    CursorLook want = writer_cursor_look(v.cursor_start, v.cursor_end, v.char_height);
    if (!v.cursor_visible || v.cursor_col < 0 || v.cursor_col >= v.cols || v.cursor_row < 0 ||
        v.cursor_row >= v.rows)
        want = CursorLook::hidden;
    if (want == CursorLook::hidden) {
        if (s.cursor_on != 0) out += caps.cursor_hide;
        s.cursor_on = 0;
        return;
    }
    go(v.cursor_row, v.cursor_col);
    if (s.cursor_on != 1) {
        out += caps.cursor_show;
        s.cursor_on = 1;
        // DECSCUSR shapes outlast hiding; terminfo's own strings may not.
        const bool decscusr = caps.shape_block.size() > 2 &&
                              caps.shape_block.compare(caps.shape_block.size() - 2, 2, " q") == 0;
        if (!decscusr)
            s.shape = caps.shape_underline == caps.cursor_show ? CursorLook::underline
                                                               : CursorLook::unknown;
    }
    if (s.shape != want) {
        out += want == CursorLook::block ? caps.shape_block : caps.shape_underline;
        s.shape = want;
    }
}

std::string writer_console_text(const char *text, uint8_t attr, const WriterCaps &caps) {
    std::string out;
    static PenTable pen_table;
    static GlyphTable glyph_table;
    const PenTable &pens = pen_table.for_frame(caps, false, true);
    const GlyphTable &glyphs = glyph_table.for_frame(caps);
    emit_pen(out, nullptr, pens.pen[attr]);
    bool acs = false;
    for (const char *p = text; *p; ++p) {
        const uint8_t ch = static_cast<uint8_t>(*p);
        if (ch == '\r' || ch == '\n' || ch == '\b' || ch == '\a') {
            out += static_cast<char>(ch);
            continue;
        }
        const CellOut o = cell_out(static_cast<uint16_t>(attr << 8 | ch), pens, glyphs);
        if (o.acs != acs) {
            out += o.acs ? caps.acs_on : caps.acs_off;
            acs = o.acs;
        }
        out.append(o.glyph, o.len);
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
