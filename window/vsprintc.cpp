// One cell into a virtual screen, shown at once where it is in view.
#include <cstddef>

#include "window/vscreen.h"
#include "window/window_internal.h"

int vs_printc(VSCREEN *vs, int column, int row, int fc, int bc, int ch) {
    if (column == -1) column = (static_cast<int>(vs->width) - 1) / 2;
    if (row == -1) row = (static_cast<int>(vs->height) - 1) / 2;
    if (column < 0 || row < 0 || column >= static_cast<int>(vs->width) ||
        row >= static_cast<int>(vs->height))
        return -1;
    vs->p_buf[static_cast<std::size_t>(row) * vs->width + static_cast<std::size_t>(column)] =
        cell_(attr_(fc, bc), ch);
    if (vs->p_win != nullptr) vs_writec_(vs, column, row);
    return 0;
}
