// Cursor place and shape.
#include "pc/machine/bios.h"
#include "pc/machine/memory.h"
#include "window/video.h"

// The shape to bring back when a hidden cursor is shown again.
static int remembered_shape;

// Top and bottom both 0 hide the cursor. With absolute set, the scan lines are used as given,
// which needs the adapter's cursor emulation off during the call.
void set_absolute_cursor_size(int top, int bottom, int absolute) {
    REGS r{};
    if (top == 0 && bottom == 0) {
        r.h.ah = 0x01;
        r.x.cx = 0x2100; // start line 21h: no cursor
        int86(0x10, &r, &r);
        // Shape 0 is the mark by which curs knows that the cursor is already hidden.
        video.cursor_shape = 0;
        return;
    }
    if (vga.active && absolute) { // the lines as given, not rescaled
        r.x.ax = 0x1201;
        r.h.bl = 0x34;
        int86(0x10, &r, &r);
    }
    r = REGS{};
    r.h.ah = 0x01;
    r.h.ch = static_cast<uint8_t>(top);
    r.h.cl = static_cast<uint8_t>(bottom);
    if (ega.active && (absolute || screen.rows != 25)) {
        uint8_t control = peekb(0x40, 0x87);
        pokeb(0x40, 0x87, static_cast<uint8_t>(control | 1)); // no cursor emulation
        int86(0x10, &r, &r);
        // Bit 0 is changed for this one call only; the saved byte puts back the earlier setting.
        pokeb(0x40, 0x87, control);
    } else {
        int86(0x10, &r, &r);
    }
    // Turns the VGA emulation back on after the call above that switched it off.
    if (vga.active && absolute) {
        r = REGS{};
        r.x.ax = 0x1200;
        r.h.bl = 0x34;
        int86(0x10, &r, &r);
    }
    // Top line in the high byte, bottom in the low: 6 and 7 give 6 * 256 + 7 = 0x0607.
    video.cursor_shape = top * 256 + bottom;
}

int get_cursor_size() {
    REGS r{};
    r.h.ah = 0x03;
    r.h.bh = static_cast<uint8_t>(screen.active_page);
    int86(0x10, &r, &r);
    return r.h.ch * 256 + r.h.cl;
}

void get_cursorx_position(int *column, int *row, int page) {
    REGS r{};
    r.h.ah = 0x03;
    r.h.bh = static_cast<uint8_t>(page);
    int86(0x10, &r, &r);
    *column = r.h.dl;
    *row = r.h.dh;
}

void get_cursor_position(int *column, int *row) {
    get_cursorx_position(column, row, screen.active_page);
}

void cursorx(int column, int row, int page) {
    REGS r{};
    r.h.ah = 0x02;
    r.h.bh = static_cast<uint8_t>(page);
    r.h.dh = static_cast<uint8_t>(row);
    r.h.dl = static_cast<uint8_t>(column);
    int86(0x10, &r, &r);
}

void cursor(int column, int row) {
    cursorx(column, row, BIOS == 1 ? screen.active_page : screen.write_page);
}

int curs(int on) {
    if (on) {
        // Nothing has been hidden yet, so the shape found at startup is used.
        if (remembered_shape == 0)
            set_absolute_cursor_size(startup.cursor_top, startup.cursor_bot, 0);
        else
            set_absolute_cursor_size(remembered_shape >> 8, remembered_shape & 0xFF, 0);
        return 0;
    }
    // Returning here also protects remembered_shape: a second hide would otherwise store the
    // hidden shape, and showing the cursor could not bring the real one back.
    if (video.cursor_shape == 0) return -1;
    remembered_shape = get_cursor_size();
    set_absolute_cursor_size(0, 0, 0);
    return 0;
}
