// Taking keys without waiting.
#include "window/keyboard.h"

int inkey() {
    if (!key_ready()) return 0;
    return bios_key(0);
}

int is_key(int key) {
    if (key == 0) return 0;
    for (;;) {
        int waiting = bios_key(1);
        if (waiting == -1) return 0;
        if (waiting == key) {
            bios_key(0);
            return 1;
        }
        if (kbd_clear != 1) return 0;
        bios_key(0); // not the one: thrown away
    }
}
