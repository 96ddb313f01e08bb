// Blanking and unblanking the display, as each adapter allows.
#include <cstring>

#include "pc/machine/bios.h"
#include "window/video.h"

// Colour card mode control values for modes 0-3: on/off, blinking or not.
static const uint8_t CGA_MODE_CONTROL[4][4] = {
    {0x2C, 0x0C, 0x24, 0x04},
    {0x28, 0x08, 0x20, 0x00},
    {0x2D, 0x0D, 0x25, 0x05},
    {0x29, 0x09, 0x21, 0x01},
};

// Refreshes video.mode through video_mode(-1) first, because the palette entry and the colour card
// value are both picked by it.
static void switch_display(int on) {
    video_mode(-1);
    if (vga.active) {
        REGS r{};
        r.h.ah = 0x12;
        r.h.bl = 0x36;
        r.h.al = on ? 0 : 1; // screen refresh
        int86(0x10, &r, &r);
    } else if (ega.active) {
        int n = video.mode;
        // With video.enhanced set, modes 0 to 3 use entries 19 to 22, so mode 3 takes the last of
        // the 23 palettes.
        if (n < 4 && video.enhanced) n += 19;
        if (n < 0 || n >= 23) return;
        if (on) {
            std::memcpy(ega.palette[n], startup.saved_palette, 16);
        } else {
            // The palette in use must be saved before the blank one replaces it, since switching
            // on copies it back from there.
            std::memcpy(startup.saved_palette, ega.palette[n], 16);
            std::memcpy(ega.palette[n], ega.blank, 16);
        }
        load_palette(n);
    } else if (cga.active) {
        if (video.mode >= 0 && video.mode <= 3)
            outportb(0x3D8, CGA_MODE_CONTROL[video.mode][(on ? 0 : 2) + (video.blinking ? 0 : 1)]);
    } else {
        uint8_t value = video.blinking ? 0x29 : 0x09;
        // Clearing bit 3 turns the picture off: 0x29 becomes 0x21.
        outportb(0x3B8, on ? value : static_cast<uint8_t>(value & ~0x08));
    }
}

int video_off() {
    // A second switch-off in a row would save the blank palette over the real one, so it ends
    // here.
    if (video.enabled == 0) return -1;
    switch_display(0);
    video.enabled = 0;
    return 0;
}

int video_on() {
    if (video.enabled == 1) return -1;
    switch_display(1);
    video.enabled = 1;
    return 0;
}
