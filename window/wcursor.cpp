// The window's cursor and the hardware cursor placed inside its interior.
#include "pc/machine/bios.h"
#include "window/video.h"
#include "window/window.h"
#include "window/window_internal.h"

// Records a cursor position relative to the interior, even for a hidden window, and moves the
// hardware cursor only when the window is displayed.
void w_cursor(WINDOW *w, int column, int row) {
    w->cursor_col = static_cast<unsigned>(column);
    w->cursor_row = static_cast<unsigned>(row);
    if (w->priority == 0) return;
    int ic = 0, ir = 0;
    interior_origin_(w, &ic, &ir);
    REGS r{};
    r.h.ah = 0x02;
    r.h.bh = static_cast<uint8_t>(screen.active_page);
    // A window at column 10 with its interior at 1 puts cursor column 4 at 15.
    r.h.dl = static_cast<uint8_t>(w->sfcol + column + ic);
    r.h.dh = static_cast<uint8_t>(w->sfrow + row + ir);
    int86(0x10, &r, &r);
}
