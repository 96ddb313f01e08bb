/*
 * Checks how cfg_tag(2) prepares the screen for a run without the editor, and that info_window can
 * then show its messages. The fixture gives each test a fresh VGA machine and a pause that does
 * not wait. Results are read from the window structures, from video memory and from captured
 * standard output. The globals w1 and w8 are shared with the editor, so they are reset both before
 * and after a test.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/config.h"
#include "editor/editor.h"
#include "editor/screen_data.h"
#include "messages/messages.h"
#include "pc/machine/bios.h"
#include "pc/machine/clock.h"
#include "pc/machine/memory.h"
#include "support/window_reset.h"
#include "window/video.h"
#include "window/window.h"

namespace {

// Two bytes a cell, 80 cells a row; the character is the low byte and the attribute the high one.
uint16_t cell(int col, int row) {
    return get_cell(video.display_addr + 2 * (row * 80 + col));
}

int windows_in_chain() {
    int n = 0;
    for (WINDOW *w : w_chain)
        n += w != nullptr;
    return n;
}

class ScreenPreparation : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_window_library({&w1, &w8});
        pc_machine_init(PcAdapter::vga);
        pc_clock_virtual({2024, 5, 6, 14, 30, 0, 0});
        reset_globals();
        wl::pause = [](double) {};
    }
    void TearDown() override {
        reset_window_library({&w1, &w8});
        pc_clock_real();
    }
};

TEST_F(ScreenPreparation, ModeTwoShowsNothingAndLeavesTheMessageWindow) {
    // Something on the screen before: the preparation clears it.
    for (int i = 0; i < 80 * 25; ++i)
        put_cell(MK_FP(0xB800, 0) + 2 * i, 0x4E41);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(cfg_tag(2), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

    ASSERT_NE(w1, nullptr);
    ASSERT_NE(w8, nullptr);
    EXPECT_EQ(w1->width, 76u);
    EXPECT_EQ(w1->height, 23u);
    EXPECT_EQ(w8->width, 40u);
    EXPECT_EQ(w8->height, 10u);
    EXPECT_EQ(w1->priority, 0);
    EXPECT_EQ(w8->priority, 0);
    ASSERT_NE(W0, nullptr);
    EXPECT_EQ(W0->priority, W_BACKGROUND);
    // Back in the start-up mode with a cleared screen.
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 80; ++col)
            ASSERT_EQ(cell(col, row) & 0xFF, ' ') << col << "," << row;

    // The messages of the run use the message window.
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(info_window(2), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Building Routing File Please Stand By\n");
    // The corners follow from the size of w8: 20 + 40 - 1 = 59 and 6 + 10 - 1 = 15.
    EXPECT_EQ(cell(20, 6), 0x1FC9);
    EXPECT_EQ(cell(59, 15), 0x1FBC);
    EXPECT_EQ(cell(19, 6) & 0xFF, ' ');
}

TEST_F(ScreenPreparation, PreparingAgainReplacesTheWindows) {
    cfg_tag(2);
    // Taken after the first preparation; a second one that left old windows linked would raise the
    // number.
    const int after_first = windows_in_chain();
    ::testing::internal::CaptureStdout();
    info_window(7); // the box stays open while the search runs
    cfg_tag(2);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(windows_in_chain(), after_first);
    EXPECT_EQ(w8->priority, 0);
    // The next message opens its box afresh.
    int steps = 0;
    // The lambda captures nothing, so it reaches the local count through a static pointer.
    static int *counter;
    counter = &steps;
    wl::pause = [](double) { ++*counter; };
    ::testing::internal::CaptureStdout();
    info_window(2);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(steps, 20);
    EXPECT_EQ(cell(20, 6), 0x1FC9);
}

} // namespace
