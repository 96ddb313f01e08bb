// Tells a Hercules card from a plain monochrome adapter by its retrace bit.
#include "pc/machine/bios.h"
#include "window/video.h"

int hercules_present() {
    uint8_t kept = inportb(0x3BA) & 0x80;
    for (unsigned i = 0; i < 32768; ++i) {
        if ((inportb(0x3BA) & 0x80) != kept) {
            hga.present = 1;
            return 1;
        }
    }
    return 0;
}
