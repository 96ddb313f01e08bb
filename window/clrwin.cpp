// Filling and recolouring a window's interior.
#include "window/window.h"
#include "window/window_internal.h"

// A colour of -1 is taken from the attached set, or is 0 when there is none; a character of -1
// means a blank.
void clear_window(WINDOW *w, COLORS *colors, int fc, int bc, int ch) {
    if (colors != nullptr) w->p_colors = colors;
    COLORS *c = w->p_colors;
    if (fc == -1) fc = c != nullptr ? c->fc : 0;
    if (bc == -1) bc = c != nullptr ? c->bc : 0;
    uint16_t blank = cell_(attr_(fc, bc), ch == -1 ? ' ' : ch);
    // Rows are w->width cells apart, not bw, because the interior lies inside the wider image;
    // border and shadow cells are skipped.
    for (unsigned r = 0; r < w->bh; ++r)
        for (unsigned j = 0; j < w->bw; ++j)
            w->p_wbuf[r * w->width + j] = blank;
    // Later -1 colours follow the last clear.
    if (c != nullptr) {
        c->fc = fc & 0xFF;
        c->bc = bc & 0xFF;
    }
    // Priority 0 means not displayed, so then only the image changes.
    if (w->priority != 0) w_write_(w);
}

// Here the colours are used as passed: -1 does not look them up.
void recolor_window(WINDOW *w, int fc, int bc) {
    if (w->p_colors != nullptr) {
        w->p_colors->fc = fc & 0xFF;
        w->p_colors->bc = bc & 0xFF;
    }
    auto a = static_cast<uint16_t>(attr_(fc, bc) << 8);
    for (unsigned r = 0; r < w->bh; ++r)
        for (unsigned j = 0; j < w->bw; ++j) {
            uint16_t &cell = w->p_wbuf[r * w->width + j];
            cell = static_cast<uint16_t>((cell & 0xFF) | a);
        }
    if (w->priority != 0) w_write_(w);
}
