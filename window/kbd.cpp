// The BIOS keyboard service and the calls built straight on it.
#include "pc/machine/bios.h"
#include "window/keyboard.h"

// Sends keyboard requests through INT 16h, moving them to the enhanced functions when enhanced_kbd
// is 1, and turns an empty buffer into -1.
int enhanced_kbd;
int kbd_clear;
unsigned int lastkey;

int bios_kbd(int function) {
    REGS r{};
    r.h.ah = static_cast<uint8_t>(function);
    int86(0x16, &r, &r);
    // The zero flag means an empty buffer just for these two peeking calls.
    if ((function == 0x01 || function == 0x11) && (r.x.flags & PC_FLAG_ZERO)) return -1;
    return r.x.ax;
}

int bios_key(int function) {
    if (enhanced_kbd == 1 && function >= 0 && function <= 2) function += 0x10;
    return bios_kbd(function);
}

int key_ready() {
    return bios_key(1) != -1;
}

void clear_kbd() {
    while (key_ready())
        bios_key(0);
}

int kbd_state_(int function, int mask) {
    return bios_key(function) & mask;
}
