// Enhanced (101/102-key) keyboard detection.
#include "pc/machine/bios.h"
#include "pc/machine/memory.h"
#include "window/keyboard.h"

// An enhanced BIOS answers INT 16h AH=12h with the shift flags in AL.
static bool shift_flags_match() {
    REGS r{};
    r.h.ah = 0x12;
    int86(0x16, &r, &r);
    return r.h.al == peekb(0x40, 0x17);
}

int kbd_type() {
    if (!shift_flags_match()) return 0;
    // Again with the Insert state flipped, so that an AL the call left
    // alone cannot match by chance.
    pokeb(0x40, 0x17, static_cast<uint8_t>(peekb(0x40, 0x17) ^ 0x80));
    bool second = shift_flags_match();
    pokeb(0x40, 0x17, static_cast<uint8_t>(peekb(0x40, 0x17) ^ 0x80));
    if (!second) return 0;
    enhanced_kbd = 1;
    return 1;
}
