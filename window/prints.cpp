// Text and single cells straight onto the write page, outside any window.
#include <cstring>

#include "window/video.h"
#include "window/vscreen.h"
#include "window/window_internal.h"

// Puts text and single cells on the write page by a route chosen from BIOS and SNOW. With both 0
// the bytes are stored straight into the page, each cell checked by page_cell. Otherwise prints
// builds a zero-ended row of cells for the BIOS or the snow writer, while printc sets the cursor
// and uses the BIOS.
constexpr int ROW_CELLS = 132;

// Direct stores stop at the end of the page.
static uint8_t *page_cell(int column, int row) {
    // Row 1, column 5 of 80 is cell 85, at byte 170.
    long index = static_cast<long>(row) * screen.cols + column;
    long cells = static_cast<long>(screen.cols) * screen.rows;
    if (index < 0 || index >= cells) return nullptr;
    return video.write_addr + 2 * index;
}

void prints(int column, int row, int fc, int bc, const char *text) {
    int len = static_cast<int>(std::strlen(text));
    if (column == -1) column = (screen.cols - len) / 2;
    unsigned a = attr_(fc, bc);
    if (!BIOS && !SNOW) {
        for (int i = 0; i < len; ++i) {
            uint8_t *p = page_cell(column + i, row);
            // Skipped, not ended: text at row 0, column -2 loses two letters and shows the rest.
            if (p == nullptr) continue;
            p[0] = static_cast<uint8_t>(text[i]);
            p[1] = static_cast<uint8_t>(a);
        }
        return;
    }
    uint16_t cells[ROW_CELLS + 1];
    int count = len < ROW_CELLS ? len : ROW_CELLS;
    for (int i = 0; i < count; ++i)
        cells[i] = cell_(a, static_cast<unsigned char>(text[i]));
    cells[count] = 0;
    if (BIOS) {
        cursorx(column, row, screen.write_page);
        bios_puts(cells);
    } else if (count > 0) {
        snow_write_(video.write_addr + 2 * (row * screen.cols + column), cells, count);
    }
}

void printc(int column, int row, int fc, int bc, int ch) {
    if (column == -1) column = (screen.cols - 1) / 2;
    uint16_t cell = cell_(attr_(fc, bc), ch);
    if (!BIOS && !SNOW) {
        uint8_t *p = page_cell(column, row);
        if (p == nullptr) return;
        p[0] = static_cast<uint8_t>(cell);
        p[1] = static_cast<uint8_t>(cell >> 8);
        return;
    }
    cursorx(column, row, screen.write_page);
    bios_putc(cell);
}
