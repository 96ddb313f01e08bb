// A fresh VGA screen for the window tests: the library as at start
// (support/window_reset.h), a known background, cell helpers and a counting pause.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "pc/machine/bios.h"
#include "pc/machine/clock.h"
#include "pc/machine/memory.h"
#include "support/window_reset.h"
#include "window/format.h"
#include "window/keyboard.h"
#include "window/video.h"
#include "window/vscreen.h"
#include "window/window.h"

namespace win_test {

inline uint16_t screen_cell(int column, int row) {
    return get_cell(video.display_addr + 2 * (row * screen.cols + column));
}
inline int screen_char(int column, int row) {
    return screen_cell(column, row) & 0xFF;
}
inline int screen_attr(int column, int row) {
    return screen_cell(column, row) >> 8;
}
inline std::string screen_text(int column, int row, int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char>(screen_char(column + i, row));
    return s;
}
inline uint16_t image_cell(const WINDOW *w, int column, int row) {
    return w->ptr[row * w->width + column];
}
inline uint16_t interior_cell(const WINDOW *w, int column, int row) {
    return w->p_wbuf[row * w->width + column];
}
inline uint16_t vs_cell(const VSCREEN *vs, int column, int row) {
    return vs->p_buf[row * vs->width + column];
}
constexpr uint16_t mk(int ch, int attr) {
    return static_cast<uint16_t>((attr << 8) | ch);
}

// The background: every cell distinct enough to tell where it came from.
inline uint16_t backdrop(int column, int row) {
    return mk('a' + (column + row) % 26, 0x07 + (row % 2) * 0x10);
}

inline int pauses = 0;
inline double last_delay = -1;
inline void (*on_pause)(int step) = nullptr;
inline void counting_pause(double seconds) {
    if (on_pause != nullptr) on_pause(pauses);
    ++pauses;
    last_delay = seconds;
}

// The program's output rules.
inline FORMAT form1() {
    FORMAT f{0, 4, 6, 0x5300, 3, {}};
    for (int i = 0; i < 20; ++i)
        f.cntrls[i] = 1;
    return f;
}

struct Screen : ::testing::Test {
    void SetUp() override {
        reset_window_library();
        pc_machine_init(PcAdapter::vga);
        init_video();
        pc_clock_virtual(PcDateTime{2024, 5, 1, 12, 0, 0, 0});
        for (int r = 0; r < screen.rows; ++r)
            for (int c = 0; c < screen.cols; ++c)
                put_cell(video.write_addr + 2 * (r * screen.cols + c), backdrop(c, r));
        pauses = 0;
        last_delay = -1;
        on_pause = nullptr;
        wl::pause = counting_pause;
    }
    void TearDown() override {
        reset_window_library();
        pc_clock_real();
    }
    // The background saved, as the program does at start.
    void preserve() { ASSERT_GT(preserve_screen(80, 25), 0); }
    // A window filled with one character in one attribute.
    static WINDOW *filled(int width, int height, int ch, int attr) {
        WINDOW *w = nullptr;
        EXPECT_GT(create_window(&w, width, height), 0);
        for (int i = 0; i < width * height; ++i)
            w->ptr[i] = mk(ch, attr);
        return w;
    }
};

// Fails the nothrow allocations from the given one on (0: the next).
void fail_allocations_from(int n);
void allow_allocations();

} // namespace win_test
