// Text into one row of a window's image (titles on the border line too).
#include <cstring>

#include "window/vscreen.h"
#include "window/window_internal.h"

void w_prints(WINDOW *w, int column, int row, int fc, int bc, const char *text) {
    int len = static_cast<int>(std::strlen(text));
    if (column == -1) column = (static_cast<int>(w->width) - len) / 2;
    if (row == -1) row = (static_cast<int>(w->height) - 1) / 2;
    if (row < 0 || row >= static_cast<int>(w->height)) return;
    unsigned a = attr_(fc, bc);
    // Characters beyond the window's edges are dropped.
    for (int i = 0; i < len; ++i) {
        int c = column + i;
        if (c < 0 || c >= static_cast<int>(w->width)) continue;
        w->ptr[row * w->width + c] = cell_(a, static_cast<unsigned char>(text[i]));
    }
    if (w->priority != 0) w_writer_(w, row);
}
