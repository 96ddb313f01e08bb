// Shared inside the window library: the output path for cells and the
// geometry of a window's interior.
#pragma once
#include <cstdint>

#include "window/window.h"

// Attribute of a foreground and background colour, taken to 8 bits.
inline unsigned attr_(int fc, int bc) {
    return static_cast<unsigned>(bc * 16 + fc) & 0xFFu;
}
inline uint16_t cell_(unsigned attribute, int ch) {
    return static_cast<uint16_t>(((attribute & 0xFFu) << 8) | (static_cast<unsigned>(ch) & 0xFFu));
}

// One cell or a row of cells onto the write page, by BIOS, then SNOW, else a
// plain store.
void put_screen_cell_(int column, int row, uint16_t cell);
void put_screen_row_(int column, int row, const uint16_t *cells, int count);

// Where the interior starts inside the whole window (border and shadow).
void interior_origin_(const WINDOW *w, int *column, int *row);

// The shadow's type when the window has a valid one, else 0.
int shadow_type_(const WINDOW *w);

// Stores the window's id into the ownership map over its rectangle, leaving
// out the two corners its shadow does not cover.
void claim_(WINDOW *w);

// True when the window is displayed and the map names it at that screen cell.
bool owns_(const WINDOW *w, int column, int row);

// Position members and the page entry of a window about to be displayed;
// -1 as column or row centres it.
void place_window_(WINDOW *w, int column, int row, int priority);
