// Reading and setting the video mode.
#include "pc/machine/bios.h"
#include "pc/machine/memory.h"
#include "window/video.h"

// Sets a mode through the video BIOS, or with -1 reads the current one back into video and screen.
// A set finishes by calling itself with -1, so both uses refresh the same state. It returns the
// requested mode whatever that inner call reports.
int video_mode(int mode) {
    REGS r{};
    if (mode != -1) {
        r.h.ah = 0x00; // clears the screen and homes the cursor
        r.h.al = static_cast<uint8_t>(mode);
        int86(0x10, &r, &r);
        video_mode(-1);
        return mode;
    }
    r.h.ah = 0x0F;
    int86(0x10, &r, &r);
    video.mode = r.h.al;
    screen.cols = r.h.ah;

    r = REGS{};
    r.x.ax = 0x1130;
    r.h.bh = 0;
    r.h.dl = 24; // stays when there is no font service
    int86(0x10, &r, &r);
    // DL holds the number of the last row, so 24 means 25 rows.
    screen.rows = r.h.dl + 1;
    if (ega.active || vga.active)
        video.char_height = r.h.cl;
    else
        video.char_height = video.mono ? 14 : 8;

    if (video.mode <= 6) {
        video.base = MK_FP(0xB800, 0);
        video.mono = 0;
    } else if (video.mode <= 10) {
        video.base = MK_FP(0xB000, 0);
        video.mono = 1;
    } else if (video.mode <= 0x13) {
        video.base = MK_FP(0xA000, 0);
        video.mono = 0;
    } else {
        // Above mode 13h the base address, mono flag and active page stay as they were.
        return -1;
    }
    set_active_page(screen.active_page);
    return video.mode;
}
