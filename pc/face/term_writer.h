// Video memory to terminal output: compares the displayed page with what the
// terminal last showed and builds one frame of output for the cells that
// changed, then places and shapes the cursor. Pure: no host access, and no
// state but what the caller passes in.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// How cells reach the terminal: UTF-8 glyphs; the terminal's line-drawing
// set for lines and corners and the nearest ASCII for the rest; ASCII only.
enum class Charset { utf8, acs, ascii };

// What the terminal repeats by CSI n b: nothing (terminfo's rep cannot tell
// xterm from the emulators that borrow its TERM and repeat less), ASCII
// characters alone (tmux up to 3.4), any character (xterm).
enum class Repeat { none, ascii, any };

struct WriterCaps {
    bool colour = true;    // false: the terminal has no colours (monochrome attributes)
    bool colors16 = false; // SGR 90-97 for bright; else bold stands for bright
    bool bce = false;      // erasing fills with the current background (terminfo bce)
    bool ech = false;      // CSI n X erases n cells
    bool wrap = false;     // a character after the last column goes to the next row (am, xenl)
    Repeat rep = Repeat::none;
    Charset charset = Charset::utf8;
    std::string acs_on, acs_off; // smacs, rmacs
    char acs_map[128] = {};      // VT100 line-drawing letter -> the terminal's byte (acsc)
    std::string cursor_hide;     // civis
    std::string cursor_show;     // cnorm
    std::string shape_underline; // empty: the terminal has no shapes
    std::string shape_block;
};

// The page on display and the BIOS cursor, as the frame is to show them.
struct FrameView {
    const uint8_t *page; // cols * rows cells, character then attribute
    int cols, rows;
    bool mono;     // monochrome adapter attributes
    bool blinking; // attribute bit 7 blinks (else: bright background)
    bool cursor_visible;
    int cursor_col, cursor_row;
    int cursor_start, cursor_end; // scan lines: the shape (underline or block)
    int char_height;              // scan lines per cell; 0: 8
};

// The terminal's state for SGR purposes (colour -1: the terminal's default).
struct TermPen {
    int fg = -1, bg = -1; // ANSI 0-7, or 8-15 for the bright forms
    bool bold = false, blink = false, underline = false, reverse = false;
    // Compared at every cell the writer plans: the whole record at once (it
    // has no padding).
    bool operator==(const TermPen &o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};

static_assert(sizeof(TermPen) == 2 * sizeof(int) + 4 * sizeof(bool));

enum class CursorLook { unknown, hidden, underline, block };

// A cell as the terminal receives it.
struct CellOut {
    TermPen pen;
    char glyph[4];
    uint8_t len;
    bool acs;   // a character of the line-drawing set
    bool blank; // nothing but the background: an erase shows it too
    bool space; // a blank glyph: its foreground and boldness do not show
};

// The pens and glyphs of the 256 attributes and codes, made again only when
// what they depend on changes. An attribute is erasable where a blank in it
// is one an erase shows.
struct WriterTables {
    TermPen pen[256];
    bool blank[256];
    bool erasable[256];
    int pens_for = -1;       // the caps and modes they were made for
    char glyph[256][4] = {}; // unused bytes stay 0, so that glyphs compare whole
    uint8_t len[256] = {};
    bool acs[256] = {};
    bool glyphs_made = false;
    Charset charset = Charset::utf8;
    char acs_map[128] = {};
};

// One frame's working space, kept from frame to frame so that a frame
// allocates nothing.
struct WriterScratch {
    std::vector<uint16_t> cells; // the page, character and attribute
    std::vector<CellOut> out;
    std::vector<int> blank_end; // end of the run of blanks in one pen from here (in the row)
    std::vector<int> before;    // changed cells before each index
    // The terminal's cells at the start of the changes, and after the
    // shortest way of drawing them so far, with its bytes; the way tried.
    std::vector<uint16_t> start_cells, other_cells;
    std::string other, trial;
};

// What the terminal shows now, as far as the writer knows it.
struct TermShown {
    int cols = 0, rows = 0;
    std::vector<uint16_t> cells;
    bool valid = false; // cells is what the terminal shows
    bool clear = true;  // the next frame clears the terminal first
    bool mono = false, blinking = true;
    bool pen_known = false;
    TermPen pen;
    int acs = -1;           // the line-drawing set is on (1), off (0), unknown (-1)
    int row = -1, col = -1; // terminal cursor; -1: unknown
    int wrap_row = -1;      // the cursor waits to wrap after the last column of this row
    int cursor_on = -1;     // cursor shown (1), hidden (0), unknown (-1)
    CursorLook shape = CursorLook::unknown;
    WriterTables tables;
    WriterScratch scratch;
};

// The next frame clears the terminal and draws every cell.
void writer_reset(TermShown &shown);
// Appends to `out` the bytes that bring the terminal to `view`.
void writer_frame(TermShown &shown, const WriterCaps &caps, const FrameView &view,
                  std::string &out);

// The pen for a BIOS attribute; `blank` is set when the cell shows nothing
// but the background (monochrome 00h and the like).
TermPen writer_pen(uint8_t attr, bool mono, bool blinking, bool colors16, bool *blank);
// The pen for a colour attribute on a terminal without colours: each
// background is shown by reverse and underline, white-on-colour text bold,
// dark text on a colour inverted, so that the states the screens tell apart
// by colour stay apart (the table in term_writer.cpp).
TermPen writer_mono_pen(uint8_t attr, bool blinking, bool *blank);
// What a cell that shows nothing but background looks like on the terminal
// (cells that look alike give the same number); -1 for a cell that shows
// something: a glyph, an underline.
int writer_background(uint16_t cell, const FrameView &view, const WriterCaps &caps);
// Text between frames (the too-small notice), ASCII: the screen cleared in
// the terminal's own pen and normal character set first; the next frame
// draws every cell again.
void writer_text(TermShown &shown, const WriterCaps &caps, const char *text, std::string &out);
// The text a sysop reads on the page, as plain lines in `charset` (the
// nearest ASCII unless UTF-8): borders, shadows and invisible cells become
// blanks, each line is trimmed, blank lines are left out. Each line ends
// with "\n".
std::string writer_plain_text(const FrameView &view, Charset charset = Charset::utf8);
// Console text in the BIOS attribute `attr` for a terminal in its normal
// state (a child program's screen): the colours by SGR, the glyphs in the
// charset, CR, LF, BS and BEL as they are, the pen reset at the end.
std::string writer_console_text(const char *cp437, uint8_t attr, const WriterCaps &caps);
// The cursor shape the BIOS scan lines give in a cell of `char_height` lines.
CursorLook writer_cursor_look(int start, int end, int char_height = 8);
