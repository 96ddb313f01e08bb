// Virtual screens viewed through windows, and text output into virtual
// screens, into windows and straight onto the screen.
#pragma once
#include <cstdint>

#include "window/window.h"

struct FIELD;
struct FORMAT;

struct VSCREEN {
    uint16_t *p_buf; // width x height cells, row by row
    unsigned int width;
    unsigned int height;
    void *vbegin; // carried along
    int wfcol;    // view origin shown in the window's interior
    int wfrow;
    int id; // 1 to 254, index in vs_chain
    COLORS *p_colors;
    WINDOW *p_win;
    FIELD *pf;
    unsigned int cursor_col; // print position of vs_putc
    unsigned int cursor_row;
    int cursor_top;
    int cursor_bot;
    FORMAT *p_format;
    char *fname; // malloc()ed string owned by the virtual screen, freed with it
};

extern VSCREEN *vs_chain[255];

int create_virtual_screen(VSCREEN **pvs, int width, int height);
void free_virtual_screen_memory(VSCREEN **pvs);
int w_load_vs(WINDOW *w, VSCREEN *vs, int column, int row);
void vs_cursor(VSCREEN *vs, int column, int row);
int isdisplayed_(VSCREEN *vs, unsigned int column, unsigned int row);
void vs_writec_(VSCREEN *vs, int column, int row);
void clear_virtual_screen(VSCREEN *vs, COLORS *colors, int fc, int bc, int ch);
void vs_clear(VSCREEN *vs, COLORS *colors, int first_col, int first_row, int end_col, int end_row,
              int fc, int bc, int ch);
int vs_printc(VSCREEN *vs, int column, int row, int fc, int bc, int ch);
int vs_prints(VSCREEN *vs, int column, int row, int fc, int bc, const char *text);
int vs_printsf(VSCREEN *vs, int column, int row, int fc, int bc, const char *format, ...)
    __attribute__((format(printf, 6, 7)));
int vs_putc(VSCREEN *vs, int fc, int bc, int ch);
int scroll_window(WINDOW *w, int n, int fc, int bc);
int pan_window(WINDOW *w, int n);
void w_printc(WINDOW *w, int column, int row, int fc, int bc, int ch);
void w_prints(WINDOW *w, int column, int row, int fc, int bc, const char *text);
void w_printsf(WINDOW *w, int column, int row, int fc, int bc, const char *format, ...)
    __attribute__((format(printf, 6, 7)));
void prints(int column, int row, int fc, int bc, const char *text);
void printc(int column, int row, int fc, int bc, int ch);
void printsf(int column, int row, int fc, int bc, const char *format, ...)
    __attribute__((format(printf, 5, 6)));
int preserve_screen(int columns, int rows);
