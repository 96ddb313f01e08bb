// Scrolling a window's interior, or its view of a virtual screen.
#include <cstdlib>

#include "window/video.h"
#include "window/vscreen.h"
#include "window/window_internal.h"

// Shifts a window's interior by n rows and blanks the freed ones, or moves its view when it has a
// virtual screen. Positive n moves the content up, negative n down. The cursor is hidden meanwhile
// and shown again only if it was visible, and the result is the first row in view, or 0 without a
// virtual screen.
int scroll_window(WINDOW *w, int n, int fc, int bc) {
    VSCREEN *vs = w->p_vs;
    if (n == 0) return vs != nullptr ? vs->wfrow : 0;
    bool was_hidden = curs(0) == -1;
    if (vs == nullptr) {
        if (fc == -1) fc = w->p_colors != nullptr ? w->p_colors->fc : 0;
        if (bc == -1) bc = w->p_colors != nullptr ? w->p_colors->bc : 0;
        uint16_t blank = cell_(attr_(fc, bc), ' ');
        unsigned m = static_cast<unsigned>(std::abs(n));
        if (m > w->bh) m = w->bh;
        auto line = [w](unsigned r) { return w->p_wbuf + r * w->width; };
        if (n > 0) {
            for (unsigned r = 0; r + m < w->bh; ++r)
                for (unsigned j = 0; j < w->bw; ++j)
                    line(r)[j] = line(r + m)[j];
            for (unsigned r = w->bh - m; r < w->bh; ++r)
                for (unsigned j = 0; j < w->bw; ++j)
                    line(r)[j] = blank;
        } else {
            // Copied from the bottom up so that no row is overwritten before it is read: with bh 5
            // and m 2, rows 4, 3 and 2 take 2, 1 and 0.
            for (unsigned r = w->bh; r-- > m;)
                for (unsigned j = 0; j < w->bw; ++j)
                    line(r)[j] = line(r - m)[j];
            for (unsigned r = 0; r < m; ++r)
                for (unsigned j = 0; j < w->bw; ++j)
                    line(r)[j] = blank;
        }
        if (w->priority != 0) w_write_(w);
    } else {
        // The view never starts above the first row, even when the virtual
        // screen is shorter than the window.
        int most = static_cast<int>(vs->height) - static_cast<int>(w->bh);
        int first = vs->wfrow + n;
        if (n > 0 && first > most) first = most;
        if (first < 0) first = 0;
        w_load_vs(w, vs, vs->wfcol, first);
    }
    if (!was_hidden) curs(1);
    return vs != nullptr ? vs->wfrow : 0;
}
