// A screen for the field and menu tests: a fresh VGA machine, the
// background saved, and key and cell helpers.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "pc/machine/bios.h"
#include "pc/machine/memory.h"
#include "window/format.h"
#include "window/keyboard.h"
#include "window/video.h"
#include "window/vscreen.h"
#include "window/window.h"

namespace fields_test {

constexpr int ENTER = 0x1C0D, ESC = 0x011B, TAB = 0x0F09, BKSP = 0x0E08;
constexpr int F1 = 0x3B00, F2 = 0x3C00, F10 = 0x4400;
constexpr int HOME = 0x4700, UP = 0x4800, PGUP = 0x4900, LEFT = 0x4B00, RIGHT = 0x4D00;
constexpr int END = 0x4F00, DOWN = 0x5000, PGDN = 0x5100, DEL = 0x5300;
constexpr int CTRL_LEFT = 0x7300, CTRL_RIGHT = 0x7400;

// A typed character; the fields look at the scan code only for neutral keys,
// so one plausible scan code serves every character.
constexpr int ch(char c) {
    return 0x1000 | static_cast<unsigned char>(c);
}
constexpr int SPACE_BAR = 0x3920, KEYPAD_BLANK = 0x0020;

inline void push(std::initializer_list<int> keys) {
    for (int k : keys)
        pc_key_push(static_cast<uint16_t>(k));
}
inline void type(const char *text) {
    for (; *text; ++text)
        pc_key_push(static_cast<uint16_t>(ch(*text)));
}

inline uint16_t cell(int column, int row) {
    return get_cell(video.display_addr + 2 * (row * screen.cols + column));
}
inline std::string text_at(int column, int row, int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char>(cell(column + i, row) & 0xFF);
    return s;
}
inline int attr_at(int column, int row) {
    return cell(column, row) >> 8;
}

inline void set_insert(bool on) {
    uint8_t flags = peekb(0x40, 0x17);
    pokeb(0x40, 0x17, static_cast<uint8_t>(on ? flags | 0x80 : flags & ~0x80));
}

// The program's exit keys and output rules.
inline const int exits[25] = {0x1C0D, 0x011B, 0x1E00, 0x2E00, 0x2000, 0x1300, 0x1F00,
                              0x2D00, 0x7800, 0x7900, 0x7A00, 0x7B00, 0x7C00, 0x7D00,
                              0x7E00, 0x7F00, 0x8000, 0x4800, 0x5000, 0x0F09, 0x3B00,
                              0x3C00, 0x4900, 0x5100, 0};
inline FORMAT form1() {
    FORMAT f{0, 4, 6, 0x5300, 3, {}};
    for (int i = 0; i < 20; ++i)
        f.cntrls[i] = 1;
    return f;
}

struct Screen : ::testing::Test {
    void SetUp() override {
        pc_machine_init(PcAdapter::vga);
        init_video();
        pc_key_clear();
        set_insert(false);
        lastkey = 0;
        cls(7, 0);
        ASSERT_GT(preserve_screen(80, 25), 0);
    }
    void TearDown() override { pc_key_clear(); }
};

} // namespace fields_test
