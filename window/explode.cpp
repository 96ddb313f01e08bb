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
};

} // namespace

int explode_window(WINDOW *w, int column, int row, int effect, double delay, int priority) {
    if (w->priority != 0) return -1;
    if (priority < 1 || priority > W_BACKGROUND) return -1;
    if (wl::pause == nullptr) wl::pause = ms_delay;
    place_window_(w, column, row, priority);
    update_ownership_(w, priority, 1);

    const int L = w->sfcol, R = w->slcol, T = w->sfrow, B = w->slrow;
    const int X = L + static_cast<int>(w->width) / 2;
    const int Y = T + static_cast<int>(w->height) / 2;
    Explosion e{w, delay};

    switch (effect) {
    case 1:
        for (int k = 0; T + k <= B || L + k <= R; ++k) {
            e.column(L + k, T, T + k);
            e.row(T + k, L + k, L);
            e.step_done();
        }
        break;
    case 2:
        for (int k = 0; T + k <= B || R - k >= L; ++k) {
            e.column(R - k, T, T + k);
            e.row(T + k, R, R - k);
            e.step_done();
        }
        break;
    case 3:
        for (int k = 0; B - k >= T || L + k <= R; ++k) {
            e.column(L + k, B, B - k);
            e.row(B - k, L + k, L);
            e.step_done();
        }
        break;
    case 4:
        for (int k = 0; B - k >= T || R - k >= L; ++k) {
            e.column(R - k, B, B - k);
            e.row(B - k, R, R - k);
            e.step_done();
        }
        break;
    case 5:
        for (int k = 0; X + k <= R || X - k >= L; ++k) {
            e.column(X + k, T, B);
            e.column(X - k, T, B);
            e.step_done();
        }
        break;
    case 6:
        for (int k = 0; L + k <= R; ++k) {
            e.column(L + k, T, B);
            e.step_done();
        }
        break;
    case 7:
        for (int k = 0; R - k >= L; ++k) {
            e.column(R - k, T, B);
            e.step_done();
        }
        break;
    default: {
        // From the centre: two columns sideways for every row up and down.
        int t = Y, b = Y, l = X, g = X, u = Y, v = X;
        while (u >= T || v <= R) {
            if (g < R) ++g;
            e.row_up(t, l, g);
            if (b < B) ++b;
            e.column_up(g, t, b);
            ++g;
            e.column_up(g, t, b);
            if (l > L) --l;
            e.row_down(b, g, l);
            if (t > T) --t;
            e.column_down(l, b, t);
            --l;
            e.column_down(l, b, t);
            e.step_done();
            --u;
            ++v;
        }
        break;
    }
    }
    return 0;
}
