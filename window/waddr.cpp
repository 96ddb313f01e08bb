// Drawing windows: only the cells the ownership map gives a window reach the
// screen, by the output path the switches choose.
#include "window/video.h"
#include "window/window.h"
#include "window/window_internal.h"

// Brings window images to the screen, letting through only cells that the ownership map assigns to
// the window. Whole windows go row by row through w_writer_, single cells through w_writec_, and
// both end in the put functions, where BIOS takes precedence over SNOW and direct writing comes
// last. Window coordinates become screen coordinates by adding sfcol and sfrow.
static uint8_t *screen_addr(int column, int row) {
    // Each cell takes two bytes: with 80 columns, column 3 of row 2 lies at 2 * 163 = 326.
    return video.write_addr + 2 * (row * screen.cols + column);
}

void put_screen_cell_(int column, int row, uint16_t cell) {
    if (BIOS)
        bios_writec(column, row, cell);
    else if (SNOW)
        snow_writec_(screen_addr(column, row), cell);
    else {
        uint8_t *p = screen_addr(column, row);
        // The low byte, the character, comes first in video memory, followed by the attribute.
        p[0] = static_cast<uint8_t>(cell);
        p[1] = static_cast<uint8_t>(cell >> 8);
    }
}

void put_screen_row_(int column, int row, const uint16_t *cells, int count) {
    if (count <= 0) return;
    if (BIOS)
        bios_write(column, row, cells, count);
    else if (SNOW)
        snow_write_(screen_addr(column, row), cells, count);
    else {
        uint8_t *p = screen_addr(column, row);
        for (int i = 0; i < count; ++i, p += 2) {
            p[0] = static_cast<uint8_t>(cells[i]);
            p[1] = static_cast<uint8_t>(cells[i] >> 8);
        }
    }
}

void interior_origin_(const WINDOW *w, int *column, int *row) {
    // Recovers the interior's corner from the pointer distance: in a window 20 wide, an offset of
    // 21 is column 1, row 1.
    auto offset = static_cast<unsigned>(w->p_wbuf - w->ptr);
    *column = w->width != 0 ? static_cast<int>(offset % w->width) : 0;
    *row = w->width != 0 ? static_cast<int>(offset / w->width) : 0;
}

bool owns_(const WINDOW *w, int column, int row) {
    if (w->priority == 0) return false;
    if (column < w->sfcol || column > w->slcol || row < w->sfrow || row > w->slrow) return false;
    // Cells beyond the map count as not owned, which clips windows hanging over its edge and keeps
    // the lookup within the array.
    if (column < 0 || column >= S_MATRIX_COLS || row < 0 || row >= S_MATRIX_ROWS) return false;
    return s_matrix[row * S_MATRIX_COLS + column] == w->id;
}

// The top window without a shadow owns every cell it has on the map.
static bool owns_all(const WINDOW *w) {
    // The position limits are tested here because the whole-row path skips the check owns_ makes
    // for each cell.
    return w->priority == 1 && w_priority[1] == w && w->p_shadow == nullptr && w->sfcol >= 0 &&
           w->sfrow >= 0 && w->slcol < S_MATRIX_COLS && w->slrow < S_MATRIX_ROWS;
}

void w_writer_(WINDOW *w, int row) {
    if (w->priority == 0 || row < 0 || row >= static_cast<int>(w->height)) return;
    const uint16_t *cells = w->ptr + row * w->width;
    int srow = w->sfrow + row;
    // One call for the row replaces a map lookup per cell; otherwise covered cells must be left
    // out singly.
    if (owns_all(w)) {
        put_screen_row_(w->sfcol, srow, cells, static_cast<int>(w->width));
        return;
    }
    for (int j = 0; j < static_cast<int>(w->width); ++j)
        if (owns_(w, w->sfcol + j, srow)) put_screen_cell_(w->sfcol + j, srow, cells[j]);
}

void w_write_(WINDOW *w) {
    for (int row = 0; row < static_cast<int>(w->height); ++row)
        w_writer_(w, row);
}

void w_writec_(WINDOW *w, int column, int row) {
    if (column < 0 || row < 0 || column >= static_cast<int>(w->width) ||
        row >= static_cast<int>(w->height))
        return;
    if (owns_(w, w->sfcol + column, w->sfrow + row))
        put_screen_cell_(w->sfcol + column, w->sfrow + row, w->ptr[row * w->width + column]);
}
