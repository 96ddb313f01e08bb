// Video memory to terminal output: compares the displayed page with what the
// terminal last showed and builds one frame of output for the cells that
// changed, then places and shapes the cursor. Pure: no host access.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// How cells reach the terminal: UTF-8 glyphs; the terminal's line-drawing
// set for lines and corners and the nearest ASCII for the rest; ASCII only.
enum class Charset { utf8, acs, ascii };

struct WriterCaps {
    bool colour = true;    // false: the terminal has no colours (monochrome attributes)
    bool colors16 = false; // SGR 90-97 for bright; else bold stands for bright
    bool bce = false;      // erasing fills with the current background (terminfo bce)
    bool ech = false;      // CSI n X erases n cells
    bool rep = false;      // CSI n b repeats the last character (terminfo rep)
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
    bool operator==(const TermPen &) const = default;
};

enum class CursorLook { unknown, hidden, underline, block };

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
    int cursor_on = -1;     // cursor shown (1), hidden (0), unknown (-1)
    CursorLook shape = CursorLook::unknown;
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
