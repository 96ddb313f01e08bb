// Clearing a virtual screen, whole or a rectangle of it.
#include <cstddef>

#include "window/vscreen.h"
#include "window/window_internal.h"

// Fills the cells of a virtual screen with one blank cell, either all of them or a clipped
// rectangle. Both clears first settle colours and character here: -1 takes the colour from the
// attached set, or 0 without one, while a given colour is written into the set for later -1 calls.
// They change only p_buf, not the image of a window showing it.
static uint16_t resolve_blank(VSCREEN *vs, COLORS *colors, int fc, int bc, int ch) {
    if (colors != nullptr) vs->p_colors = colors;
    COLORS *c = vs->p_colors;
    if (fc == -1)
        fc = c != nullptr ? c->fc : 0;
    else if (c != nullptr)
        c->fc = fc;
    if (bc == -1)
        bc = c != nullptr ? c->bc : 0;
    else if (c != nullptr)
        c->bc = bc;
    if (ch == -1) ch = ' ';
    // Background goes in the high four bits: bc 1 and fc 7 give 0x17.
    unsigned a = (static_cast<unsigned>(bc * 16) | static_cast<unsigned>(fc)) & 0xFF;
    return cell_(a, ch);
}

void clear_virtual_screen(VSCREEN *vs, COLORS *colors, int fc, int bc, int ch) {
    uint16_t blank = resolve_blank(vs, colors, fc, bc, ch);
    std::size_t cells = static_cast<std::size_t>(vs->width) * vs->height;
    for (std::size_t i = 0; i < cells; ++i)
        vs->p_buf[i] = blank;
}

void vs_clear(VSCREEN *vs, COLORS *colors, int first_col, int first_row, int end_col, int end_row,
              int fc, int bc, int ch) {
    uint16_t blank = resolve_blank(vs, colors, fc, bc, ch);
    if (first_col < 0) first_col = 0;
    if (first_row < 0) first_row = 0;
    // The end column and row are exclusive: 2 to 5 clears columns 2, 3 and 4. A rectangle left
    // empty by clipping clears nothing.
    if (end_col > static_cast<int>(vs->width)) end_col = static_cast<int>(vs->width);
    if (end_row > static_cast<int>(vs->height)) end_row = static_cast<int>(vs->height);
    for (int r = first_row; r < end_row; ++r)
        for (int c = first_col; c < end_col; ++c)
            vs->p_buf[static_cast<std::size_t>(r) * vs->width + static_cast<std::size_t>(c)] =
                blank;
}
