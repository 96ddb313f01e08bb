// Loading and changing the EGA/VGA palettes kept in `ega`.
#include <cstring>

#include "pc/machine/bios.h"
#include "pc/machine/memory.h"
#include "window/video.h"

static bool palette_number(int n) {
    return n >= 0 && n < 23;
}

void load_palette(int n) {
    if (!palette_number(n)) return;
    // INT 10h reads the 17 bytes through ES:DX, so they live in the
    // machine's conventional memory.
    static uint8_t *registers = pc_far_alloc(17);
    std::memcpy(registers, ega.palette[n], 16);
    registers[16] = 0; // border
    REGS r{};
    SREGS s{};
    r.x.ax = 0x1002;
    s.es = FP_SEG(registers);
    r.x.dx = FP_OFF(registers);
    int86x(0x10, &r, &r, &s);
}

void set_color(int value, int index, int n) {
    if (!palette_number(n) || index < 0 || index > 15) return;
    ega.palette[n][index] = static_cast<unsigned char>(value);
}

void load_color(int value, int index, int n) {
    set_color(value, index, n);
    load_palette(n);
}
