// Showing and hiding windows: the priority stack and the ownership map.
#include "window/video.h"
#include "window/window.h"
#include "window/window_internal.h"

// Keeps displayed windows in w_priority, slot 1 in front, and records in s_matrix the id of the
// window that owns a screen cell. Claims run from the deepest slot to slot 1, later ones
// overwriting earlier ones, so the front window wins. display_window places, enters and then draws
// a window; hide_window takes it out and redraws its rectangle from the new owners. w_top bounds
// the slots of ordinary windows, and the background has a second entry right behind it. A priority
// of 0 means not displayed.
WINDOW *w_priority[256];
int w_top;
unsigned char s_matrix[S_MATRIX_ROWS * S_MATRIX_COLS];
int mc_compress;

int shadow_type_(const WINDOW *w) {
    if (w->p_shadow == nullptr) return 0;
    int type = w->p_shadow->type;
    return type >= 1 && type <= 4 ? type : 0;
}

void claim_(WINDOW *w) {
    int type = shadow_type_(w);
    for (int row = w->sfrow; row <= w->slrow; ++row) {
        if (row < 0 || row >= S_MATRIX_ROWS) continue;
        for (int col = w->sfcol; col <= w->slcol; ++col) {
            if (col < 0 || col >= S_MATRIX_COLS) continue;
            // The shadow is offset by one cell: two opposite corners belong
            // to neither the window nor its shadow.
            if (type == 1 || type == 4) {
                if ((row == w->sfrow && col == w->slcol) || (row == w->slrow && col == w->sfcol))
                    continue;
            } else if (type == 2 || type == 3) {
                if ((row == w->sfrow && col == w->sfcol) || (row == w->slrow && col == w->slcol))
                    continue;
            }
            s_matrix[row * S_MATRIX_COLS + col] = static_cast<unsigned char>(w->id);
        }
    }
}

static void claim_slot(int slot) {
    if (slot >= 0 && slot <= 255 && w_priority[slot] != nullptr) claim_(w_priority[slot]);
}

static void enter(WINDOW *w, int p) {
    if (p == W_BACKGROUND) {
        // The second entry keeps the background just below the deepest
        // ordinary window, so that it is claimed first.
        w_priority[w_top + 1] = w;
        w_priority[W_BACKGROUND] = w;
        w->priority = W_BACKGROUND;
        for (int k = 255; k >= 1; --k)
            claim_slot(k);
        return;
    }
    if (p > w_top) {
        if (w_priority[W_BACKGROUND] != nullptr) {
            // The background's second entry follows w_top: with w_top 2 and p 5 it moves from slot
            // 3 to slot 6.
            w_priority[w_top + 1] = nullptr;
            w_priority[p + 1] = w_priority[W_BACKGROUND];
        }
        w_top = p;
    } else if (w_priority[p] != nullptr) {
        int limit = w_top + 2 < W_MAX_ID ? w_top + 2 : W_MAX_ID;
        int q = p;
        // Only windows up to the first gap move back: with 1, 2 and 4 taken, entering at 1 sends
        // the first two to 2 and 3 and leaves 4.
        while (q < limit && w_priority[q] != nullptr)
            ++q;
        if (q > w_top) ++w_top;
        for (int k = q - 1; k >= p; --k) {
            w_priority[k + 1] = w_priority[k];
            if (w_priority[k + 1] != nullptr) w_priority[k + 1]->priority = k + 1;
        }
    }
    w_priority[p] = w;
    w->priority = p;
    // Slots beyond p + 1 need no new claim: their order among themselves is unchanged, and what is
    // claimed here covers them.
    for (int k = p + 1; k >= 1; --k)
        claim_slot(k);
}

static void remove(WINDOW *w) {
    int p = w->priority;
    if (mc_compress) {
        if (p <= w_top) {
            for (int k = p; k <= w_top; ++k) {
                // With slots 1 to 3 taken and the background in 4, removing 2 brings 3 to 2 and
                // the background to 3, and w_top falls to 2.
                w_priority[k] = w_priority[k + 1];
                if (w_priority[k] != nullptr) w_priority[k]->priority = k;
            }
            // The last slot's window has moved up; leave no copy behind.
            if (w_top + 1 < W_BACKGROUND) w_priority[w_top + 1] = nullptr;
            if (w_top < 255 && w_top > 0) --w_top;
        } else if (p >= 0 && p <= 255 && w_priority[p] == w) {
            w_priority[p] = nullptr;
        }
    } else if (p >= 0 && p <= 255 && w_priority[p] == w) {
        // The slot stays as a gap and w_top as it was, so the others keep their priorities.
        w_priority[p] = nullptr;
    }
    for (int k = w_top + 1; k >= 0; --k)
        claim_slot(k);
    // Cells that no window has claimed since still carry this id; the 0 tells hide_window to leave
    // them.
    w->priority = 0;
}

void update_ownership_(WINDOW *w, int priority, int mode) {
    if (mode == 1) {
        if (priority < 1 || priority > 255) return;
        enter(w, priority);
    } else {
        remove(w);
    }
}

void place_window_(WINDOW *w, int column, int row, int priority) {
    if (column == -1) column = (screen.cols - static_cast<int>(w->width)) / 2;
    if (row == -1) row = (screen.rows - static_cast<int>(w->height)) / 2;
    w->sfcol = column;
    w->sfrow = row;
    w->slcol = column + static_cast<int>(w->width) - 1;
    w->slrow = row + static_cast<int>(w->height) - 1;
    w->spos = 2 * (row * screen.cols + column);
    w->on_page[screen.write_page & 15] = static_cast<unsigned char>(priority);
}

int display_window(WINDOW *w, int column, int row, int priority) {
    if (w->priority != 0) return -1;
    if (priority < 1 || priority > W_BACKGROUND) return -1;
    // claim_ works from the rectangle set here, so placing comes before entering.
    place_window_(w, column, row, priority);
    update_ownership_(w, priority, 1);
    w_write_(w);
    return 0;
}

int hide_window(WINDOW *w) {
    if (w->priority == 0) return -1;
    w->on_page[screen.write_page & 15] = 0;
    update_ownership_(w, w->priority, 0);
    for (int row = w->sfrow; row <= w->slrow; ++row) {
        if (row < 0 || row >= S_MATRIX_ROWS) continue;
        for (int col = w->sfcol; col <= w->slcol; ++col) {
            if (col < 0 || col >= S_MATRIX_COLS) continue;
            WINDOW *o = w_chain[s_matrix[row * S_MATRIX_COLS + col]];
            // A cell nobody displayed owns keeps what the screen shows.
            if (o == nullptr || o->priority == 0 || row < o->sfrow || row > o->slrow ||
                col < o->sfcol || col > o->slcol)
                continue;
            put_screen_cell_(col, row, o->ptr[(row - o->sfrow) * o->width + (col - o->sfcol)]);
        }
    }
    return 0;
}

void set_page_priorities_(int page) {
    // A window not shown on that page gets 0 and counts as hidden, while the slots stay as they
    // are.
    for (int k = 1; k <= W_MAX_ID; ++k)
        if (w_priority[k] != nullptr) w_priority[k]->priority = w_priority[k]->on_page[page & 15];
}
