// Waiting for a key.
#include "window/keyboard.h"

// The scan code is the high byte, the character the low one: 0x1E61 gives 0x1E and 0x61.
int get_key(int *scan, int *character) {
    int key = bios_kbd(enhanced_kbd == 1 ? 0x10 : 0x00);
    *scan = (key >> 8) & 0xFF;
    *character = key & 0xFF;
    return key;
}

int return_keyinfo() {
    int scan, character;
    return get_key(&scan, &character);
}
