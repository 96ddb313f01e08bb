// One cell into a window's image, shown at once when the window is displayed.
#include "window/vscreen.h"
#include "window/window_internal.h"

void w_printc(WINDOW *w, int column, int row, int fc, int bc, int ch) {
    if (column == -1) column = (static_cast<int>(w->width) - 1) / 2;
    if (row == -1) row = (static_cast<int>(w->height) - 1) / 2;
    // A cell outside the image is dropped, not stored past its end.
    if (column < 0 || row < 0 || column >= static_cast<int>(w->width) ||
        row >= static_cast<int>(w->height))
        return;
    w->ptr[row * w->width + column] = cell_(attr_(fc, bc), ch);
    if (w->priority != 0) w_writer_(w, row);
}
