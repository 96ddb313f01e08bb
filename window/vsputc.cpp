// Printing at the print position of a virtual screen under its FORMAT rules:
// control characters, tabs, line ends, letter case, wrapping, and a view
// that follows the position.
#include <cctype>
#include <cstddef>

#include "window/format.h"
#include "window/vscreen.h"
#include "window/window_internal.h"

static bool shown_displayed(const VSCREEN *vs) {
    return vs->p_win != nullptr && vs->p_win->priority != 0;
}

static int put(VSCREEN *vs, int fc, int bc, int ch, bool raw) {
    if (vs->cursor_col >= vs->width || vs->cursor_row >= vs->height) return -1;
    const FORMAT *f = vs->p_format;
    if (f == nullptr) raw = true; // without rules every character is stored
    const unsigned last_col = vs->width - 1, last_row = vs->height - 1;
    unsigned col = vs->cursor_col, row = vs->cursor_row;
    int code = ch & 0xFF;

    bool store = true;    // the character goes into the buffer
    bool moved = false;   // it moved the position itself
    bool is_bs = false;   // a backspace: no wrap
    bool new_row = false; // the position reached another row

    if (!raw) {
        switch (code) {
        case 13:
            store = false;
            switch (f->f_eol) {
            case EOL_CR_HOME:
                col = 0;
                moved = true;
                break;
            case EOL_CR_NEWLINE:
                if (row == last_row) return -1;
                col = 0;
                ++row;
                moved = new_row = true;
                break;
            case EOL_IGNORE: break;
            default: return -1;
            }
            break;
        case 10:
            store = false;
            switch (f->f_eol) {
            case EOL_CR_HOME:
                if (row == last_row) return -1;
                ++row;
                moved = new_row = true;
                break;
            case EOL_LF_NEWLINE:
                if (row == last_row) return -1;
                col = 0;
                ++row;
                moved = new_row = true;
                break;
            case EOL_IGNORE: break;
            default: return -1;
            }
            break;
        case 8:
            if (col == 0 && row == 0) return -1;
            if (col == 0) {
                col = last_col;
                --row;
                new_row = true;
            } else {
                --col;
            }
            moved = is_bs = true;
            if (f->bspace == BSPACE_ERASE) code = ' ';
            break;
        case 9:
            if (f->tabsize > 0) {
                // Spaces up to the next tab stop, at least one; they wrap like
                // ordinary characters. Stops where a space no longer moves on.
                auto stop = static_cast<unsigned>(f->tabsize);
                do {
                    unsigned before_col = vs->cursor_col, before_row = vs->cursor_row;
                    if (put(vs, fc, bc, ' ', true) != 0) break;
                    if (vs->cursor_col == before_col && vs->cursor_row == before_row) break;
                } while (vs->cursor_col % stop != 0);
                return 0;
            }
            break;
        case 127: store = f->cntrls[32] != 0; break;
        default:
            if (code < 32)
                store = f->cntrls[code] != 0;
            else if (std::isalpha(code) && code < 128) {
                if (f->case_use == CASE_UPPER) code = std::toupper(code);
                if (f->case_use == CASE_LOWER) code = std::tolower(code);
            }
            break;
        }
    }

    const unsigned store_col = col, store_row = row;
    if (store)
        vs->p_buf[static_cast<std::size_t>(row) * vs->width + col] = cell_(attr_(fc, bc), code);

    bool wrapped = false;
    if (store && !is_bs && col == last_col && row != last_row) {
        col = 0;
        ++row;
        wrapped = new_row = true;
    }
    const unsigned reached_col = col, reached_row = row;
    if (!moved && !wrapped) {
        // In a displayed window the position stays on the last cell, so the
        // next character overwrites it rather than failing.
        if (!shown_displayed(vs) || col < last_col) ++col;
    }
    vs->cursor_col = col;
    vs->cursor_row = row;

    if (shown_displayed(vs)) {
        WINDOW *w = vs->p_win;
        if (store) vs_writec_(vs, static_cast<int>(store_col), static_cast<int>(store_row));
        if (new_row) {
            long c = col, r = row;
            long fcol = vs->wfcol, frow = vs->wfrow;
            if (c == fcol + static_cast<long>(w->bw))
                pan_window(w, 1);
            else if (c == fcol - 1)
                pan_window(w, -1);
            else if (r == frow + static_cast<long>(w->bh))
                scroll_window(w, 1, fc, bc);
            else if (r == frow - 1)
                scroll_window(w, -1, fc, bc);
        }
        if (isdisplayed_(vs, reached_col, reached_row))
            w_cursor(w, static_cast<int>(vs->cursor_col) - vs->wfcol,
                     static_cast<int>(vs->cursor_row) - vs->wfrow);
    }
    return 0;
}

int vs_putc(VSCREEN *vs, int fc, int bc, int ch) {
    bool raw = vs->p_format != nullptr && vs->p_format->f_raw != 0;
    return put(vs, fc, bc, ch, raw);
}
