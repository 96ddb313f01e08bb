// Windows: images of screen cells stacked by priority over an ownership map
// of the screen, with borders, shadows and opening animations.
#pragma once
#include <cstdint>

struct FORMAT;
struct VSCREEN;
struct POPUP;

// Colour set of a window or menu.
struct COLORS {
    int fc; // text and cleared cells
    int bc;
    int hchfc; // hot characters of a popup menu
    int bfc;   // select bar of a popup menu
    int bbc;
    int icfc; // carried along, read by no operation
    int icbc;
};

// Border colours and line selectors ("S", "D") or characters.
struct BORDER {
    unsigned int fc;
    unsigned int bc;
    unsigned int hch;
    unsigned int vch;
};

// Shadow: type 1 top and left, 2 top and right, 3 bottom and left,
// 4 bottom and right; color is the attribute byte of its cells.
struct SHADOW {
    int type;
    unsigned int color;
    unsigned int ch;
};

struct WINDOW {
    uint16_t *ptr; // width x height cells, border and shadow included
    unsigned int width;
    unsigned int height;
    int sfcol;
    int sfrow;
    int slcol;
    int slrow;
    int spos;         // byte offset of the first cell within a page
    int priority;     // stack slot; 0 while not displayed
    int id;           // 1 to 254, index in w_chain
    uint16_t *p_wbuf; // first interior cell, row stride `width`
    unsigned int bw;
    unsigned int bh;
    int inc; // +1 per shadow, +2 per border
    unsigned int cursor_col;
    unsigned int cursor_row;
    int cursor_top;
    int cursor_bot;
    COLORS *p_colors;
    BORDER *p_border;
    SHADOW *p_shadow;
    FORMAT *p_format;
    VSCREEN *p_vs;
    POPUP *p_popup;
    unsigned char on_page[16]; // priority on each video page, 0 if not shown
    char *fname;               // malloc()ed string owned by the window, freed with it
};

constexpr int S_MATRIX_COLS = 132;
constexpr int S_MATRIX_ROWS = 50;
constexpr int W_MAX_ID = 254;
constexpr int W_BACKGROUND = 255; // priority of the background window

extern WINDOW *w_chain[255];
extern WINDOW *w_priority[256];
extern int w_top;
extern unsigned char s_matrix[S_MATRIX_ROWS * S_MATRIX_COLS];
extern WINDOW *W0;
extern int mc_compress;

int create_window(WINDOW **pw, int width, int height);
void free_window_memory(WINDOW **pw);
int display_window(WINDOW *w, int column, int row, int priority);
int hide_window(WINDOW *w);
void update_ownership_(WINDOW *w, int priority, int mode);
void w_write_(WINDOW *w);
void w_writer_(WINDOW *w, int row);
void w_writec_(WINDOW *w, int column, int row);
void clear_window(WINDOW *w, COLORS *colors, int fc, int bc, int ch);
void recolor_window(WINDOW *w, int fc, int bc);
void cls(int fc, int bc);
void w_cursor(WINDOW *w, int column, int row);
// Gives every stacked window the priority it holds on that page; installed
// as the write-page hook of the video layer when the first window is made.
void set_page_priorities_(int page);

// Box sets: top-left, horizontal, top-right, vertical, bottom-right,
// bottom-left.
const unsigned char *select_boxchar_(int hch, int vch);
void border_window(WINDOW *w, BORDER *border, int hch, int vch, int fc, int bc);
int shadow_window(WINDOW *w, SHADOW *shadow, int type, int color, int ch);
int explode_window(WINDOW *w, int column, int row, int effect, double delay, int priority);

// The delay between the steps of an opening animation (seconds); ms_delay
// when left null. It lives in a namespace because the C library's pause()
// owns the global name.
namespace wl {
extern void (*pause)(double seconds);
}
