// Scan lines per character cell.
#include "pc/machine/memory.h"
#include "window/video.h"

int get_char_ht() {
    if (video.ega_vga) return peekw(0x40, 0x85);
    return video.mono ? 14 : 8;
}
