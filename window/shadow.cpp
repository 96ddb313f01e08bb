// Drawing a one-cell shadow into a window's image on two of its sides.
#include "window/window.h"
#include "window/window_internal.h"

int shadow_window(WINDOW *w, SHADOW *shadow, int type, int color, int ch) {
    SHADOW *before = w->p_shadow;
    if (shadow != nullptr) w->p_shadow = shadow;
    SHADOW *s = w->p_shadow;
    if (type == -1) type = s != nullptr ? s->type : 0;
    if (color == -1) color = s != nullptr ? static_cast<int>(s->color) : 0;
    if (ch == -1) ch = ' ';
    // Only four pairs of sides exist; any other type leaves the window as it was.
    if (type < 1 || type > 4 || s == nullptr) {
        w->p_shadow = before;
        return 0;
    }
    s->type = type;
    s->color = static_cast<unsigned>(color) & 0xFF;
    s->ch = static_cast<unsigned>(ch) & 0xFF;

    uint16_t cell = cell_(static_cast<unsigned>(color), ch);
    int bw = static_cast<int>(w->bw), bh = static_cast<int>(w->bh);
    unsigned stride = w->width;
    if (bw >= 1 && bh >= 1) {
        int row = (type == 1 || type == 2) ? 0 : bh - 1;
        int first = (type == 1 || type == 3) ? 0 : 1;
        for (int c = 0; c < bw - 1; ++c)
            w->p_wbuf[row * stride + first + c] = cell;
        int col = (type == 1 || type == 3) ? 0 : bw - 1;
        for (int r = 0; r <= bh - 2; ++r)
            w->p_wbuf[r * stride + col] = cell;
    }
    switch (type) {
    case 1: w->p_wbuf += stride + 1; break;
    case 2: w->p_wbuf += stride; break;
    case 3: w->p_wbuf += 1; break;
    default: break;
    }
    if (w->bw > 0) --w->bw;
    if (w->bh > 0) --w->bh;
    ++w->inc;
    return 0;
}
