// Opening a window in steps: from a corner, from the centre line, from the
// centre, or wiping across, with a pause between steps.
#include "pc/face/face.h"
#include "window/keyboard.h"
#include "window/video.h"
#include "window/window.h"
#include "window/window_internal.h"

namespace wl {
void (*pause)(double seconds);
}

namespace {

struct Explosion {
    WINDOW *w;
    double delay;

    void cell(int column, int row) const {
        if (owns_(w, column, row))
            put_screen_cell_(column, row,
                             w->ptr[(row - w->sfrow) * w->width + (column - w->sfcol)]);
    }
    // Inclusive runs, in the direction from `from` to `to`.
    void column(int c, int from, int to) const {
        int step = from <= to ? 1 : -1;
        for (int r = from;; r += step) {
            cell(c, r);
            if (r == to) break;
        }
    }
    void row(int r, int from, int to) const {
        int step = from <= to ? 1 : -1;
        for (int c = from;; c += step) {
            cell(c, r);
            if (c == to) break;
        }
    }
    // Half-open run used by the centre effect: nothing when empty.
    void row_up(int r, int from, int end) const {
        for (int c = from; c < end; ++c)
            cell(c, r);
    }
    void row_down(int r, int from, int end) const {
        for (int c = from; c > end; --c)
            cell(c, r);
    }
    void column_up(int c, int from, int end) const {
        for (int r = from; r < end; ++r)
            cell(c, r);
    }
    void column_down(int c, int from, int end) const {
        for (int r = from; r > end; --r)
            cell(c, r);
    }
    void step_done() const {
        // Without a terminal nobody sees the animation: its steps take no
        // time (a pause of the caller's own still runs).
        if (!BIOS && (wl::pause != ms_delay || face_has_terminal())) wl::pause(delay);
    }
    // From the corner (cx, cy) inwards (dx, dy: 1 or -1): a column and a
    // row longer each step.
    void from_corner(int cx, int dx, int cy, int dy) const {
        const int L = w->sfcol, R = w->slcol, T = w->sfrow, B = w->slrow;
        for (int k = 0;
             (cy + dy * k >= T && cy + dy * k <= B) || (cx + dx * k >= L && cx + dx * k <= R);
             ++k) {
            const int c = cx + dx * k, r = cy + dy * k;
            column(c, cy, r);
            row(r, c > cx ? c : cx, c > cx ? cx : c);
            step_done();
        }
    }
    // Whole columns, from the column `from` on by `step`.
    void wipe(int from, int step) const {
        for (int c = from; c >= w->sfcol && c <= w->slcol; c += step) {
            column(c, w->sfrow, w->slrow);
            step_done();
        }
    }
    // Whole columns from the centre line both ways.
    void from_centre_line() const {
        const int X = w->sfcol + static_cast<int>(w->width) / 2;
        for (int k = 0; X + k <= w->slcol || X - k >= w->sfcol; ++k) {
            column(X + k, w->sfrow, w->slrow);
            column(X - k, w->sfrow, w->slrow);
            step_done();
        }
    }
    // From the centre: two columns sideways for every row up and down.
    void from_centre() const {
        const int L = w->sfcol, R = w->slcol, T = w->sfrow, B = w->slrow;
        const int X = L + static_cast<int>(w->width) / 2;
        const int Y = T + static_cast<int>(w->height) / 2;
        int t = Y, b = Y, l = X, g = X, u = Y, v = X;
        while (u >= T || v <= R) {
            if (g < R) ++g;
            row_up(t, l, g);
            if (b < B) ++b;
            column_up(g, t, b);
            ++g;
            column_up(g, t, b);
            if (l > L) --l;
            row_down(b, g, l);
            if (t > T) --t;
            column_down(l, b, t);
            --l;
            column_down(l, b, t);
            step_done();
            --u;
            ++v;
        }
    }
};

} // namespace

int explode_window(WINDOW *w, int column, int row, int effect, double delay, int priority) {
    if (w->priority != 0) return -1;
    if (priority < 1 || priority > W_BACKGROUND) return -1;
    if (wl::pause == nullptr) wl::pause = ms_delay;
    place_window_(w, column, row, priority);
    update_ownership_(w, priority, 1);

    const int L = w->sfcol, R = w->slcol, T = w->sfrow, B = w->slrow;
    const Explosion e{w, delay};
    switch (effect) {
    case 1: e.from_corner(L, 1, T, 1); break;
    case 2: e.from_corner(R, -1, T, 1); break;
    case 3: e.from_corner(L, 1, B, -1); break;
    case 4: e.from_corner(R, -1, B, -1); break;
    case 5: e.from_centre_line(); break;
    case 6: e.wipe(L, 1); break;
    case 7: e.wipe(R, -1); break;
    default: e.from_centre(); break;
    }
    return 0;
}
