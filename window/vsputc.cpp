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

// Where a character leaves the position before it is stored, and whether
// it is stored at all.
struct Move {
    unsigned col, row;
    int code;
    bool store = true;    // the character goes into the buffer
    bool moved = false;   // it moved the position itself
    bool is_bs = false;   // a backspace: no wrap
    bool new_row = false; // the position reached another row
};

// CR (13) or LF (10) under the format's rule for line ends: -1 where the
// rule takes no such character or the last row leaves no room.
static int line_end(const FORMAT *f, int code, unsigned last_row, Move *m) {
    m->store = false;
    const int eol = f->f_eol;
    if (eol == EOL_IGNORE) return 0;
    if (code == 13 ? eol != EOL_CR_HOME && eol != EOL_CR_NEWLINE
                   : eol != EOL_CR_HOME && eol != EOL_LF_NEWLINE)
        return -1;
    m->moved = true;
    if (code == 13 && eol == EOL_CR_HOME) {
        m->col = 0;
        return 0;
    }
    if (m->row == last_row) return -1;
    if (eol != EOL_CR_HOME) m->col = 0;
    ++m->row;
    m->new_row = true;
    return 0;
}

// Every character but a tab under the format's rules; -1 where it cannot
// go.
static int interpret(const FORMAT *f, unsigned last_col, unsigned last_row, Move *m) {
    switch (m->code) {
    case 13:
    case 10: return line_end(f, m->code, last_row, m);
    case 8:
        if (m->col == 0 && m->row == 0) return -1;
        if (m->col == 0) {
            m->col = last_col;
            --m->row;
            m->new_row = true;
        } else {
            --m->col;
        }
        m->moved = m->is_bs = true;
        if (f->bspace == BSPACE_ERASE) m->code = ' ';
        break;
    case 127: m->store = f->cntrls[32] != 0; break;
    default:
        if (m->code < 32)
            m->store = f->cntrls[m->code] != 0;
        else if (std::isalpha(m->code) && m->code < 128) {
            if (f->case_use == CASE_UPPER) m->code = std::toupper(m->code);
            if (f->case_use == CASE_LOWER) m->code = std::tolower(m->code);
        }
        break;
    }
    return 0;
}

// Spaces up to the next tab stop, at least one; they wrap like ordinary
// characters. Stops where a space no longer moves on.
static int put(VSCREEN *vs, int fc, int bc, int ch, bool raw);
static int tab(VSCREEN *vs, int fc, int bc, unsigned stop) {
    do {
        unsigned before_col = vs->cursor_col, before_row = vs->cursor_row;
        if (put(vs, fc, bc, ' ', true) != 0) break;
        if (vs->cursor_col == before_col && vs->cursor_row == before_row) break;
    } while (vs->cursor_col % stop != 0);
    return 0;
}

// A displayed window shows the stored cell, follows a position that left
// its view, and puts the cursor where the position is.
static void follow(VSCREEN *vs, int fc, int bc, const Move &m, unsigned store_col,
                   unsigned store_row, unsigned reached_col, unsigned reached_row) {
    WINDOW *w = vs->p_win;
    if (m.store) vs_writec_(vs, static_cast<int>(store_col), static_cast<int>(store_row));
    if (m.new_row) {
        long c = vs->cursor_col, r = vs->cursor_row;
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

static int put(VSCREEN *vs, int fc, int bc, int ch, bool raw) {
    if (vs->cursor_col >= vs->width || vs->cursor_row >= vs->height) return -1;
    const FORMAT *f = vs->p_format;
    if (f == nullptr) raw = true; // without rules every character is stored
    const unsigned last_col = vs->width - 1, last_row = vs->height - 1;
    Move m{vs->cursor_col, vs->cursor_row, ch & 0xFF};
    if (!raw && m.code == 9 && f->tabsize > 0)
        return tab(vs, fc, bc, static_cast<unsigned>(f->tabsize));
    if (!raw && m.code != 9 && interpret(f, last_col, last_row, &m) != 0) return -1;

    const unsigned store_col = m.col, store_row = m.row;
    if (m.store)
        vs->p_buf[static_cast<std::size_t>(m.row) * vs->width + m.col] =
            cell_(attr_(fc, bc), m.code);

    bool wrapped = false;
    if (m.store && !m.is_bs && m.col == last_col && m.row != last_row) {
        m.col = 0;
        ++m.row;
        wrapped = m.new_row = true;
    }
    const unsigned reached_col = m.col, reached_row = m.row;
    if (!m.moved && !wrapped) {
        // In a displayed window the position stays on the last cell, so the
        // next character overwrites it rather than failing.
        if (!shown_displayed(vs) || m.col < last_col) ++m.col;
    }
    vs->cursor_col = m.col;
    vs->cursor_row = m.row;
    if (shown_displayed(vs)) follow(vs, fc, bc, m, store_col, store_row, reached_col, reached_row);
    return 0;
}

int vs_putc(VSCREEN *vs, int fc, int bc, int ch) {
    bool raw = vs->p_format != nullptr && vs->p_format->f_raw != 0;
    return put(vs, fc, bc, ch, raw);
}
