// Showing one virtual-screen cell in its window, where it is in view.
#include <cstddef>

#include "window/vscreen.h"
#include "window/window_internal.h"

void vs_writec_(VSCREEN *vs, int column, int row) {
    if (!isdisplayed_(vs, static_cast<unsigned>(column), static_cast<unsigned>(row))) return;
    WINDOW *w = vs->p_win;
    int i = row - vs->wfrow, j = column - vs->wfcol;
    w->p_wbuf[i * w->width + j] =
        vs->p_buf[static_cast<std::size_t>(row) * vs->width + static_cast<std::size_t>(column)];
    int ic = 0, ir = 0;
    interior_origin_(w, &ic, &ir);
    w_writec_(w, j + ic, i + ir);
}
