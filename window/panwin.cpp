// Moving a window's view of its virtual screen sideways.
#include "window/video.h"
#include "window/vscreen.h"

int pan_window(WINDOW *w, int n) {
    VSCREEN *vs = w->p_vs;
    if (vs == nullptr) return -1;
    if (n == 0) return vs->wfcol;
    bool was_hidden = curs(0) == -1;
    // The view never starts left of the first column, even when the virtual
    // screen is narrower than the window.
    int most = static_cast<int>(vs->width) - static_cast<int>(w->bw);
    int first = vs->wfcol + n;
    if (n > 0 && first > most) first = most;
    if (first < 0) first = 0;
    w_load_vs(w, vs, first, vs->wfrow);
    if (!was_hidden) curs(1);
    return vs->wfcol;
}
