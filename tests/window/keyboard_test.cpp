// The keyboard layer and the fine delay against the stand-in BIOS.
#include <gtest/gtest.h>

#include "pc/machine/bios.h"
#include "pc/machine/clock.h"
#include "pc/machine/memory.h"
#include "window/keyboard.h"

namespace {

class Keyboard : public testing::Test {
  protected:
    void SetUp() override {
        pc_machine_init(PcAdapter::vga);
        enhanced_kbd = 0;
        kbd_clear = 0;
        lastkey = 0;
    }
    void TearDown() override {
        enhanced_kbd = 0;
        kbd_clear = 0;
        pc_clock_real();
    }
};

} // namespace

TEST_F(Keyboard, NothingWaiting) {
    EXPECT_EQ(bios_key(1), -1);
    EXPECT_EQ(bios_kbd(0x11), -1);
    EXPECT_EQ(key_ready(), 0);
    EXPECT_EQ(inkey(), 0);
    clear_kbd(); // returns at once
    // The program's own screens test with function 1 directly: no key is 0.
    REGS r{};
    r.h.ah = 0x01;
    EXPECT_EQ(int86(0x16, &r, &r), 0);
    EXPECT_NE(r.x.flags & PC_FLAG_ZERO, 0);
    // Without a terminal a read cannot wait for ever: it answers Enter.
    EXPECT_EQ(bios_key(0), 0x1C0D);
    int scan, character;
    EXPECT_EQ(get_key(&scan, &character), 0x1C0D);
    EXPECT_EQ(scan, 0x1C);
    EXPECT_EQ(character, 0x0D);
}

TEST_F(Keyboard, TestLeavesTheKeyReadTakesIt) {
    pc_key_push(0x316E);
    pc_key_push(0x011B);
    EXPECT_EQ(bios_key(1), 0x316E);
    EXPECT_EQ(key_ready(), 1);
    EXPECT_EQ(pc_key_count(), 2);
    EXPECT_EQ(bios_key(0), 0x316E);
    EXPECT_EQ(inkey(), 0x011B);
    EXPECT_EQ(inkey(), 0);
    pc_key_push(0x4F31); // keypad 1 is not the top-row 1
    int scan, character;
    EXPECT_EQ(get_key(&scan, &character), 0x4F31);
    EXPECT_EQ(scan, 0x4F);
    EXPECT_EQ(character, 0x31);
    pc_key_push(0x3B00);
    EXPECT_EQ(return_keyinfo(), 0x3B00);
    for (int i = 0; i < 5; ++i)
        pc_key_push(0x1E61);
    clear_kbd();
    EXPECT_EQ(pc_key_count(), 0);
}

TEST_F(Keyboard, IsKeyTakesOnlyTheKeyAskedFor) {
    pc_key_push(0x1E61);
    EXPECT_EQ(is_key(0), 0);
    EXPECT_EQ(pc_key_count(), 1);

    // kbd_clear 0: another key stays waiting.
    EXPECT_EQ(is_key(0x011B), 0);
    EXPECT_EQ(pc_key_count(), 1);
    EXPECT_EQ(is_key(0x1E61), 1);
    EXPECT_EQ(pc_key_count(), 0);
    EXPECT_EQ(is_key(0x1E61), 0);

    // kbd_clear 1: everything up to and including the match goes.
    kbd_clear = 1;
    for (uint16_t k : {0x1E61, 0x3062, 0x011B, 0x2E63})
        pc_key_push(k);
    EXPECT_EQ(is_key(0x011B), 1);
    EXPECT_EQ(pc_key_count(), 1);
    EXPECT_EQ(bios_key(1), 0x2E63);
    EXPECT_EQ(is_key(0x1C0D), 0); // no match: the buffer is emptied
    EXPECT_EQ(pc_key_count(), 0);
}

TEST_F(Keyboard, KeySets) {
    const int empty[] = {0};
    for (int key : {0x011B, 0x1C0D, 0, -1})
        EXPECT_EQ(isinset_(empty, key), 0);
    const int exits[] = {0x011B, 0x1C0D, 0x4800, 0};
    EXPECT_EQ(isinset_(exits, 0x4800), 1);
    EXPECT_EQ(isinset_(exits, 0x1C0D), 1);
    EXPECT_EQ(isinset_(exits, 0x5000), 0);
    EXPECT_EQ(isinset_(exits, 0), 0);
}

TEST_F(Keyboard, InsertTogglesTheInsertState) {
    EXPECT_EQ(kbd_state_(2, 0x80), 0);
    pc_key_push(0x5200);
    EXPECT_EQ(peekb(0x40, 0x17) & 0x80, 0x80);
    EXPECT_EQ(kbd_state_(2, 0x80), 0x80);
    pc_key_push(0x52E0); // the grey Insert key
    EXPECT_EQ(kbd_state_(2, 0x80), 0);
    pc_key_push(0x5230); // keypad 0 with Num Lock: no toggle
    EXPECT_EQ(kbd_state_(2, 0x80), 0);
    EXPECT_EQ(pc_key_count(), 3); // the keys themselves are queued too
}

TEST_F(Keyboard, EnhancedKeyboardDetected) {
    pokeb(0x40, 0x17, 0x20);
    EXPECT_EQ(kbd_type(), 1);
    EXPECT_EQ(enhanced_kbd, 1);
    EXPECT_EQ(peekb(0x40, 0x17), 0x20); // put back

    // Enhanced reads see F11 and the grey keys' E0h; standard ones do not.
    pc_key_push(0x8500);
    pc_key_push(0x48E0);
    EXPECT_EQ(bios_key(1), 0x8500);
    EXPECT_EQ(bios_key(0), 0x8500);
    EXPECT_EQ(bios_key(0), 0x48E0);
    enhanced_kbd = 0;
    pc_key_push(0x8500);
    pc_key_push(0x48E0);
    EXPECT_EQ(bios_key(1), 0x4800);
    EXPECT_EQ(pc_key_count(), 1); // F11 thrown away
    EXPECT_EQ(bios_key(0), 0x4800);
}

TEST_F(Keyboard, DelayOfZeroOrLessReturnsAtOnce) {
    pc_clock_virtual(PcDateTime{2024, 3, 1, 10, 0, 0, 0});
    for (double s : {0.0, -0.5, -2.0}) {
        SCOPED_TRACE(s);
        int commands = pc_port_writes(0x43);
        uint64_t before = pc_monotonic_ms();
        ms_delay(s);
        EXPECT_EQ(pc_monotonic_ms(), before);
        // Rate generator, one latch, then the square wave again.
        EXPECT_EQ(pc_port_writes(0x43), commands + 3);
        EXPECT_EQ(pc_port_latch(0x43), 0x36);
        EXPECT_EQ(pc_port_latch(0x40), 0);
    }
}

// The virtual clock moves only when the delay sleeps: a delay that spun on
// the timer would never end here.
TEST_F(Keyboard, DelaySleeps) {
    pc_clock_virtual(PcDateTime{2024, 3, 1, 10, 0, 0, 0});
    struct {
        double seconds;
        uint64_t low, high;
    } cases[] = {{0.01, 10, 12}, {0.05, 50, 52}, {0.5, 440, 560}, {2.0, 1940, 2060}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seconds);
        uint64_t before = pc_monotonic_ms();
        ms_delay(c.seconds);
        uint64_t took = pc_monotonic_ms() - before;
        EXPECT_GE(took, c.low);
        EXPECT_LE(took, c.high);
        EXPECT_EQ(pc_port_latch(0x43), 0x36);
    }
}
