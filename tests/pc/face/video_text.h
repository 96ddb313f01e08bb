// Text and boxes put straight into text video memory (page 0, 80 columns),
// as the program's windows leave them, and the BIOS cursor: for the terminal
// face's tests.
#pragma once
#include <cstdint>

#include "pc/machine/bios.h"
#include "pc/machine/memory.h"

inline void poke_text(int col, int row, uint8_t attr, const char *s) {
    for (int i = 0; s[i]; ++i)
        pokew(0xB800, static_cast<uint16_t>(2 * (row * 80 + col + i)),
              static_cast<uint16_t>(attr << 8 | static_cast<uint8_t>(s[i])));
}

// A double box, as the program's windows are drawn.
inline void box(int col, int row, int w, int h, uint8_t attr) {
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            uint8_t ch = ' ';
            if (r == 0 || r == h - 1) ch = 0xCD;
            if (c == 0 || c == w - 1) ch = 0xBA;
            if (r == 0 && c == 0) ch = 0xC9;
            if (r == 0 && c == w - 1) ch = 0xBB;
            if (r == h - 1 && c == 0) ch = 0xC8;
            if (r == h - 1 && c == w - 1) ch = 0xBC;
            pokew(0xB800, static_cast<uint16_t>(2 * ((row + r) * 80 + col + c)),
                  static_cast<uint16_t>(attr << 8 | ch));
        }
}

// The cursor moved through INT 10h, as the window library moves it.
inline void bios_cursor(int col, int row) {
    REGS r{};
    r.h.ah = 0x02;
    r.h.dh = static_cast<uint8_t>(row);
    r.h.dl = static_cast<uint8_t>(col);
    int86(0x10, &r, &r);
}
