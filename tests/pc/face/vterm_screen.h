// A real terminal emulator (libvterm) to read back what the terminal face
// sends, and the comparison of its screen with video memory.
#pragma once
#include <cstdint>
#include <string>
#include <vterm.h>

struct VtScreen {
    VTerm *vt;
    VTermScreen *screen;
    bool cursor_visible = true;
    int cursor_shape = VTERM_PROP_CURSORSHAPE_BLOCK;
    bool altscreen = false;
    VtScreen(int rows, int cols);
    ~VtScreen();
    VtScreen(const VtScreen &) = delete;
    VtScreen &operator=(const VtScreen &) = delete;
    void feed(const std::string &bytes);
    VTermScreenCell cell(int row, int col) const;
    VTermPos cursor() const;
    std::string row_text(int row) const; // UTF-8, trailing blanks kept
};

// Everything a pseudo-terminal's other end has sent so far (all it wrote
// before the call, however busy the machine), and more until it has been
// quiet for 30 ms.
std::string pty_pending(int master);

// The ASCII text of `len` cells from (row, col); other characters as '?'.
std::string text_at(const VtScreen &vt, int row, int col, int len);

// What a BIOS cell must look like on the terminal.
struct ExpectedCell {
    char32_t ch;
    int fg, bg; // indexed colour, -1: the terminal's default
    bool bold, blink, underline, reverse;
};
ExpectedCell expected_cell(uint16_t cell, bool mono, bool blinking, bool colors16);

// "" when the emulator's screen shows `page` (cols x rows cells) exactly,
// else a description of the first difference.
std::string compare_screen(const VtScreen &vt, const uint8_t *page, int cols, int rows, bool mono,
                           bool blinking, bool colors16);
