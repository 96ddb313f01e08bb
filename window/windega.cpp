// The palettes of the EGA/VGA BIOS's video parameter table.
#include <cstring>

#include "pc/machine/memory.h"
#include "window/video.h"

// 0040:00A8h leads to the save pointer table, whose first pointer leads to
// the parameter table: 64-byte entries, the 16 palette values at offset 35.
void get_palette_(unsigned char *destination, int entry) {
    uint16_t save_off = peekw(0x40, 0xA8);
    uint16_t save_seg = peekw(0x40, 0xAA);
    uint16_t table_off = peekw(save_seg, save_off);
    uint16_t table_seg = peekw(save_seg, static_cast<uint16_t>(save_off + 2));
    std::memcpy(destination, MK_FP(table_seg, static_cast<uint16_t>(table_off + entry * 64 + 35)),
                16);
}

void init_palette() {
    for (int n = 0; n < 23; ++n)
        get_palette_(ega.palette[n], n);
}
