// Output through the BIOS video service, on the write page. The cursor
// moves right after each cell, to the next row after the last column; there
// is no scrolling, so after the last row it goes on below the screen.
#include "pc/machine/bios.h"
#include "window/video.h"

static void set_position(int column, int row) {
    REGS r{};
    r.h.ah = 0x02;
    r.h.bh = static_cast<uint8_t>(screen.write_page);
    r.h.dh = static_cast<uint8_t>(row);
    r.h.dl = static_cast<uint8_t>(column);
    int86(0x10, &r, &r);
}

static void get_position(int *column, int *row) {
    REGS r{};
    r.h.ah = 0x03;
    r.h.bh = static_cast<uint8_t>(screen.write_page);
    int86(0x10, &r, &r);
    *column = r.h.dl;
    *row = r.h.dh;
}

static void write_cell(uint16_t cell) {
    REGS r{};
    r.h.ah = 0x09;
    r.h.al = static_cast<uint8_t>(cell);
    r.h.bl = static_cast<uint8_t>(cell >> 8);
    r.h.bh = static_cast<uint8_t>(screen.write_page);
    r.x.cx = 1;
    int86(0x10, &r, &r);
}

static uint16_t read_cell() {
    REGS r{};
    r.h.ah = 0x08;
    r.h.bh = static_cast<uint8_t>(screen.write_page);
    int86(0x10, &r, &r);
    return r.x.ax;
}

static void advance() {
    int column, row;
    get_position(&column, &row);
    if (column >= screen.cols - 1) {
        column = 0;
        ++row;
    } else {
        ++column;
    }
    set_position(column, row);
}

void bios_writec(int column, int row, uint16_t cell) {
    set_position(column, row);
    write_cell(cell);
}

void bios_write(int column, int row, const uint16_t *cells, int count) {
    if (count <= 0) return;
    set_position(column, row);
    for (int i = 0; i < count; ++i) {
        write_cell(cells[i]);
        advance();
    }
}

void bios_putc(uint16_t cell) {
    write_cell(cell);
    advance();
}

void bios_puts(const uint16_t *cells) {
    for (; *cells != 0; ++cells)
        bios_putc(*cells);
}

void bios_read(unsigned char *chars, int count) {
    for (int i = 0; i < count; ++i) {
        chars[i] = static_cast<unsigned char>(read_cell());
        advance();
    }
}

// Stops at a 0 cell, and at the latest after the last cell of the screen
// (with a 0 stored after it): a screen of blanks holds no 0 cell, and
// reading on would run through every page and past the caller's buffer.
void bios_gets(uint16_t *cells) {
    for (;;) {
        int column, row;
        get_position(&column, &row);
        if (row >= screen.rows) {
            *cells = 0;
            return;
        }
        uint16_t cell = read_cell();
        *cells++ = cell;
        advance();
        if (cell == 0) return;
    }
}
