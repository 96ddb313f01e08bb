// Drawing a border into a window's image, around the part its shadow leaves.
#include "window/window.h"
#include "window/window_internal.h"

// Draws a frame into a window's image, leaving out the column and row its shadow occupies, and
// then works out the interior. These names index the box set that select_boxchar_ returns. The
// interior size and p_wbuf set at the end are what text output and cursor placement build on, and
// a displayed window is redrawn last.
enum { TL, HZ, TR, VT, BR, BL };

void border_window(WINDOW *w, BORDER *border, int hch, int vch, int fc, int bc) {
    if (border != nullptr) w->p_border = border;
    BORDER *b = w->p_border;
    int type = shadow_type_(w);
    int shadowed = type != 0 ? 1 : 0;
    // A shadow on the left or top pushes the frame one column right or one row down.
    int sc = (type == 1 || type == 3) ? 1 : 0;
    int sr = (type == 1 || type == 2) ? 1 : 0;
    int n = static_cast<int>(w->width) - shadowed;
    int m = static_cast<int>(w->height) - shadowed;

    if (hch == -1) hch = b != nullptr ? static_cast<int>(b->hch) : ' ';
    if (vch == -1) vch = b != nullptr ? static_cast<int>(b->vch) : ' ';
    if (fc == -1) fc = b != nullptr ? static_cast<int>(b->fc) : 0;
    if (bc == -1) bc = b != nullptr ? static_cast<int>(b->bc) : 0;
    const unsigned char *box = select_boxchar_(hch, vch);
    unsigned a = attr_(fc, bc);

    if (n >= 1 && m >= 1) {
        // For a window 10 wide and 5 high with shadow type 1, the frame is 9 by 4 and starts at
        // cell 11.
        uint16_t *origin = w->ptr + sr * w->width + sc;
        auto at = [&](int r, int c) -> uint16_t & { return origin[r * w->width + c]; };
        at(0, 0) = cell_(a, box[TL]);
        for (int c = 1; c <= n - 2; ++c)
            at(0, c) = cell_(a, box[HZ]);
        at(0, n - 1) = cell_(a, box[TR]);
        for (int c = 1; c <= n - 2; ++c)
            at(m - 1, c) = cell_(a, box[HZ]);
        at(m - 1, n - 1) = cell_(a, box[BR]);
        at(m - 1, 0) = cell_(a, box[BL]);
        for (int r = 1; r <= m - 2; ++r) {
            at(r, 0) = cell_(a, box[VT]);
            at(r, n - 1) = cell_(a, box[VT]);
        }
    }
    // Later -1 arguments repeat this border.
    if (b != nullptr) {
        b->fc = static_cast<unsigned>(fc) & 0xFF;
        b->bc = static_cast<unsigned>(bc) & 0xFF;
        b->hch = static_cast<unsigned>(hch) & 0xFF;
        b->vch = static_cast<unsigned>(vch) & 0xFF;
    }
    int bw = static_cast<int>(w->width) - 2 - shadowed;
    int bh = static_cast<int>(w->height) - 2 - shadowed;
    // Windows too small for a frame get an interior of 0 rather than a negative size wrapped to a
    // huge unsigned one.
    w->bw = bw > 0 ? static_cast<unsigned>(bw) : 0;
    w->bh = bh > 0 ? static_cast<unsigned>(bh) : 0;
    // In the same 10-wide window this is cell 22, column 2 of row 2.
    w->p_wbuf = w->ptr + (1 + sr) * w->width + 1 + sc;
    if (w->priority != 0)
        for (int r = 0; r < static_cast<int>(w->height); ++r)
            w_writer_(w, r);
    w->inc += 2;
}
