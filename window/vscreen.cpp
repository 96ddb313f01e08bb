// Virtual screens: creation, the view through a window, the print position.
#include <cstddef>
#include <new>

#include "window/vscreen.h"
#include "window/window_internal.h"

// Creates virtual screens, registers them here by id, and ties each to the window that views it.
// w_load_vs links the pair and copies the visible part into the window's image. From then on wfcol
// and wfrow translate between buffer and interior positions, which isdisplayed_ and vs_cursor rely
// on.
VSCREEN *vs_chain[255];

int create_virtual_screen(VSCREEN **pvs, int width, int height) {
    auto *vs = new (std::nothrow) VSCREEN{};
    if (vs == nullptr) {
        *pvs = nullptr;
        return -1;
    }
    uint16_t *buf = nullptr;
    if (width >= 0 && height >= 0) {
        auto cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        // An area of zero still gets one cell, so a null buffer means only a negative size or
        // failed allocation. The cells start as zero.
        buf = new (std::nothrow) uint16_t[cells == 0 ? 1 : cells]();
    }
    if (buf == nullptr) {
        delete vs;
        *pvs = nullptr;
        return -2;
    }
    vs->p_buf = buf;
    vs->width = static_cast<unsigned>(width);
    vs->height = static_cast<unsigned>(height);
    vs->cursor_col = 0;
    vs->cursor_row = 0;
    *pvs = vs;
    int id = 1;
    // Takes the lowest free id from 1 up. If all 254 are in use, -3 is returned with *pvs already
    // set and the id still 0.
    while (id <= W_MAX_ID && vs_chain[id] != nullptr)
        ++id;
    if (id > W_MAX_ID) return -3;
    vs_chain[id] = vs;
    vs->id = id;
    vs->fname = nullptr;
    return id;
}

int w_load_vs(WINDOW *w, VSCREEN *vs, int column, int row) {
    // A window shows one virtual screen and a virtual screen one window:
    // the partners they leave must not point back at them.
    if (w->p_vs != nullptr && w->p_vs != vs && w->p_vs->p_win == w) w->p_vs->p_win = nullptr;
    if (vs->p_win != nullptr && vs->p_win != w && vs->p_win->p_vs == vs) vs->p_win->p_vs = nullptr;
    w->p_vs = vs;
    vs->wfcol = column;
    vs->wfrow = row;
    vs->p_win = w;
    // Interior cells with no counterpart in the virtual screen are skipped and keep their old
    // content, as happens when the view starts at a negative row or runs past the last one.
    for (long i = 0; i < static_cast<long>(w->bh) && row + i < static_cast<long>(vs->height); ++i) {
        if (row + i < 0) continue;
        for (long j = 0; j < static_cast<long>(w->bw) && column + j < static_cast<long>(vs->width);
             ++j) {
            if (column + j < 0) continue;
            w->p_wbuf[i * w->width + j] = vs->p_buf[static_cast<std::size_t>(row + i) * vs->width +
                                                    static_cast<std::size_t>(column + j)];
        }
    }
    if (w->priority != 0) w_write_(w);
    return 0;
}

int isdisplayed_(VSCREEN *vs, unsigned int column, unsigned int row) {
    WINDOW *w = vs->p_win;
    if (w == nullptr) return 0;
    auto fc = static_cast<unsigned>(vs->wfcol), fr = static_cast<unsigned>(vs->wfrow);
    // With wfcol 10 and bw 20, columns 10 to 29 are in view.
    return fc <= column && column < fc + w->bw && fr <= row && row < fr + w->bh ? 1 : 0;
}

void vs_cursor(VSCREEN *vs, int column, int row) {
    // The print position is stored even when it is out of view; only the window's cursor depends
    // on that.
    vs->cursor_col = static_cast<unsigned>(column);
    vs->cursor_row = static_cast<unsigned>(row);
    if (isdisplayed_(vs, static_cast<unsigned>(column), static_cast<unsigned>(row)) &&
        vs->p_win->priority != 0)
        w_cursor(vs->p_win, column - vs->wfcol, row - vs->wfrow);
}
