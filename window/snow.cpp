// Stores into video memory in step with the display retrace (status port
// 3DAh), so that a colour graphics adapter shows no snow.
#include "pc/machine/bios.h"
#include "pc/machine/memory.h"
#include "window/video.h"

// Returns with interrupts disabled, at the start of a retrace.
static void wait_retrace() {
    while (inportb(0x3DA) & 0x01) {
    }
    disable();
    while ((inportb(0x3DA) & 0x09) == 0) {
    }
}

void snow_writec_(uint8_t *address, uint16_t cell) {
    wait_retrace();
    put_cell(address, cell);
    enable();
}

int snow_write_(uint8_t *address, const uint16_t *cells, int count) {
    if (count <= 0) return -1;
    for (int i = 0; i < count; ++i)
        snow_writec_(address + 2 * i, cells[i]);
    return 0;
}

void snow_puts_(uint8_t *address, const uint16_t *cells) {
    for (int i = 0; i < 8000 && cells[i] != 0; ++i)
        snow_writec_(address + 2 * i, cells[i]);
}

void snow_read_(unsigned char *chars, const uint8_t *address, int count) {
    for (int i = 0; i < count; ++i) {
        wait_retrace();
        chars[i] = address[2 * i];
        enable();
    }
}
