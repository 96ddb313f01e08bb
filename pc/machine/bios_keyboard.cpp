// The keyboard BIOS (INT 16h) of the stand-in machine over a queue of key
// codes (scan code high, character low) and the shift flags at 0040:0017h.
#include <deque>

#include "pc/machine/host.h"
#include "pc/machine/machine.h"

namespace {

std::deque<uint16_t> keys;

// Keys only the enhanced functions return (F11, F12, Ctrl and Alt with the
// grey keys...); the standard functions throw them away, as the BIOS does.
bool enhanced_only(uint16_t code) {
    return (code >> 8) > 0x84 || (code & 0xFF) == 0xF0;
}

// The standard functions give a grey key's E0h as 00h.
uint16_t standard_code(uint16_t code) {
    if ((code & 0xFF) == 0xE0 && (code >> 8) != 0) return static_cast<uint16_t>(code & 0xFF00);
    return code;
}

// The next key for a function, or false: with `standard`, enhanced-only keys
// at the head of the queue are dropped first.
bool head(bool standard, uint16_t *code) {
    while (!keys.empty()) {
        uint16_t k = keys.front();
        if (standard && enhanced_only(k)) {
            keys.pop_front();
            continue;
        }
        *code = standard ? standard_code(k) : k;
        return true;
    }
    return false;
}

// AH=00h/10h: waits for a key. Without a terminal no key can ever come, so
// the read answers Enter at once: an unattended run never hangs in a wait.
uint16_t read_key(bool standard) {
    uint16_t code;
    for (;;) {
        if (head(standard, &code)) {
            keys.pop_front();
            return code;
        }
        pc_host_sync();
        if (!pc_host_wait_key(-1) && keys.empty()) return 0x1C0D;
    }
}

uint8_t extended_shift_flags() {
    uint8_t held = peekb(BDA_SEG, BDA_KB_FLAGS2);
    uint8_t right = peekb(BDA_SEG, BDA_KB_FLAGS3);
    uint8_t ah = 0;
    if (held & 0x01) ah |= 0x01;  // left Ctrl
    if (held & 0x02) ah |= 0x02;  // left Alt
    if (right & 0x04) ah |= 0x04; // right Ctrl
    if (right & 0x08) ah |= 0x08; // right Alt
    if (held & 0x10) ah |= 0x10;  // Scroll Lock down
    if (held & 0x20) ah |= 0x20;  // Num Lock down
    if (held & 0x40) ah |= 0x40;  // Caps Lock down
    if (held & 0x04) ah |= 0x80;  // SysReq down
    return ah;
}

} // namespace

void pc_keyboard_power_on() {
    keys.clear();
    pokeb(BDA_SEG, BDA_KB_FLAGS, 0);
    pokeb(BDA_SEG, BDA_KB_FLAGS2, 0);
    pokeb(BDA_SEG, BDA_KB_FLAGS3, 0x10); // a 101/102-key keyboard
    // The BIOS keyboard buffer's place (empty: head = tail).
    pokew(BDA_SEG, 0x1A, 0x1E);
    pokew(BDA_SEG, 0x1C, 0x1E);
    pokew(BDA_SEG, 0x80, 0x1E);
    pokew(BDA_SEG, 0x82, 0x3E);
}

void pc_keyboard_int(REGS &r) {
    switch (r.h.ah) {
    case 0x00:
    case 0x10: r.x.ax = read_key(r.h.ah == 0x00); break;
    case 0x01:
    case 0x11: {
        bool standard = r.h.ah == 0x01;
        uint16_t code;
        if (!head(standard, &code)) {
            pc_host_wait_key(0);
        }
        if (head(standard, &code)) {
            r.x.ax = code;
            r.x.flags &= static_cast<uint16_t>(~PC_FLAG_ZERO);
        } else {
            r.x.ax = 0;
            r.x.flags |= PC_FLAG_ZERO;
        }
        break;
    }
    case 0x02: r.h.al = peekb(BDA_SEG, BDA_KB_FLAGS); break;
    case 0x12:
        r.h.al = peekb(BDA_SEG, BDA_KB_FLAGS);
        r.h.ah = extended_shift_flags();
        break;
    default: break;
    }
}

void pc_key_push(uint16_t code) {
    pc_ensure_machine();
    if (code == 0x5200 || code == 0x52E0)
        pokeb(BDA_SEG, BDA_KB_FLAGS, static_cast<uint8_t>(peekb(BDA_SEG, BDA_KB_FLAGS) ^ 0x80));
    if (keys.size() >= PC_KEY_QUEUE_MAX) return; // a full buffer loses the key
    keys.push_back(code);
}

int pc_key_count() {
    return static_cast<int>(keys.size());
}

void pc_key_clear() {
    keys.clear();
}
