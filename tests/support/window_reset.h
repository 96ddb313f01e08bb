// The window library as a fresh start of the program finds it, for every
// fixture that draws: each window and virtual screen freed (no drawing while
// the tables are torn down), the stack of windows, the ownership map and the
// background window emptied, the library's switches and hooks cleared. The
// program's own variables that held windows or virtual screens (w1, w8, vs1,
// ...) are named in `held` and `held_vs` and left null.
#pragma once
#include <cstring>
#include <initializer_list>

#include "window/keyboard.h"
#include "window/popup.h"
#include "window/video.h"
#include "window/vscreen.h"
#include "window/window.h"

inline void reset_window_library(std::initializer_list<WINDOW **> held = {},
                                 std::initializer_list<VSCREEN **> held_vs = {}) {
    for (int id = 1; id <= W_MAX_ID; ++id) {
        WINDOW *w = w_chain[id];
        if (w == nullptr) continue;
        w->priority = 0;
        free_window_memory(&w);
    }
    for (int id = 1; id <= W_MAX_ID; ++id) {
        VSCREEN *vs = vs_chain[id];
        if (vs != nullptr) free_virtual_screen_memory(&vs);
    }
    for (WINDOW **pw : held)
        *pw = nullptr;
    for (VSCREEN **pv : held_vs)
        *pv = nullptr;
    for (auto &slot : w_priority)
        slot = nullptr;
    w_top = 0;
    std::memset(s_matrix, 0, sizeof s_matrix);
    W0 = nullptr;
    mc_compress = 0;
    SNOW = BIOS = 0;
    enhanced_kbd = kbd_clear = 0;
    lastkey = 0;
    ERROR_KEY = 0;
    p_user_popup1 = p_user_popup2 = nullptr;
    wl::pause = nullptr;
    write_page_hook_ = nullptr;
}
