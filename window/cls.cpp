// Clearing the displayed page outside the window system.
#include "pc/machine/bios.h"
#include "window/video.h"
#include "window/window.h"

void cls(int fc, int bc) {
    // Background 1 and foreground 14 give 16 | 14 = 0x1E.
    unsigned a = (static_cast<unsigned>(bc * 16) | static_cast<unsigned>(fc)) & 0xFF;
    if (!BIOS && !SNOW) {
        // Each cell is a character byte followed by its attribute byte, hence half the page size.
        uint8_t *p = video.display_addr;
        for (int i = 0; i < screen.page_size / 2; ++i, p += 2) {
            p[0] = ' ';
            p[1] = static_cast<uint8_t>(a);
        }
        return;
    }
    REGS r{};
    r.h.ah = 0x06;
    // A count of 0 makes the scroll service blank the rectangle instead of moving lines.
    r.h.al = 0;
    r.h.bh = static_cast<uint8_t>(a);
    r.x.cx = 0;
    r.h.dh = static_cast<uint8_t>(screen.rows);
    r.h.dl = static_cast<uint8_t>(screen.cols);
    int86(0x10, &r, &r);
}
