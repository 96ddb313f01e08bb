// EFIELD: loading, recolouring and editing a data-entry field from the
// keyboard, with validation against the input group under the cursor.
#include <cctype>

#include "window/field.h"
#include "window/keyboard.h"
#include "window/popup.h"
#include "window/video.h"
#include "window/vscreen.h"
#include "window/window.h"

namespace {

constexpr int KEY_DELETE = 0x5300;

bool is_literal(const FIELD *f, int p) {
    return p >= 0 && p < f->len && f->frame[p] == '0';
}
bool is_input(const FIELD *f, int p) {
    return p >= 0 && p < f->len && (f->frame[p] == '1' || f->frame[p] == '2');
}
bool is_alnum(int ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
}
bool is_digit(int ch) {
    return ch >= '0' && ch <= '9';
}
int raise_used(const FIELD *f, int used) {
    return used < f->len - 1 ? used + 1 : used;
}

// Shows literal[p] at position p in the given colours.
void show_at(FIELD *f, int p, int fc, int bc) {
    f_cursor(f, p);
    f_putc_(f, fc, bc, static_cast<unsigned char>(f->literal[p]));
}

// Writes the characters of literal from position 0 up to its first NUL.
void show_text(FIELD *f, int fc, int bc) {
    f_cursor(f, 0);
    for (int p = 0; p < f->len && f->literal[p]; ++p)
        f_putc_(f, fc, bc, static_cast<unsigned char>(f->literal[p]));
}

int next_input(const FIELD *f, int p) {
    for (++p; p < f->len; ++p)
        if (is_input(f, p)) return p;
    return -1;
}
int previous_input(const FIELD *f, int p) {
    for (--p; p >= 0; --p)
        if (is_input(f, p)) return p;
    return -1;
}

struct EDIT {
    FIELD *f;
    int fc, bc;
    // Set after a deletion that left the end mark on the last position; see
    // delete_at.
    bool last_emptied;
};

// Is key k (character c) valid in the input group under the cursor?
bool valid_key(const FIELD *f, int k, int c, bool insert) {
    int g = 0;
    for (int p = 0; p <= f->ccol && p < f->len; ++p)
        if (f->frame[p] == '1') ++g;
    FIELD_SPEC_ s;
    if (!field_spec_(f, g, &s)) return false;
    const bool neutral = isneutral_(f->a_n, k) != 0;
    const bool in_set = s.set ? in_set_(s.set, c) != 0 : true;
    const char *lit = f->literal;
    switch (s.conversion) {
    case 'c': return neutral || in_set;
    case 'd': return is_digit(c) ? in_set : neutral;
    case 's': return in_set;
    case 'f': break;
    default: return false;
    }
    // A decimal number with at most `precision` digits after the point.
    if (is_digit(c)) {
        for (int p = insert ? f->ccol : f->ccol + 1; p < f->len; ++p)
            if (is_input(f, p) && lit[p] == '-') return false;
        int dot = -1;
        for (int p = 0; p < f->ccol; ++p)
            if (lit[p] == '.') dot = p;
        if (dot >= 0) {
            if (insert) {
                int digits = 0;
                for (int p = dot + 1; p < f->used && p < f->len; ++p)
                    if (is_digit(lit[p])) ++digits;
                if (digits >= s.precision) return false;
            } else if (f->ccol - dot > s.precision) {
                return false;
            }
        }
        return in_set;
    }
    if (neutral) return true;
    if (c == '.') {
        for (int p = 0; p < f->len; ++p)
            if (lit[p] == '.') return false;
        int run = 0;
        for (int p = insert ? f->ccol : f->ccol + 1; p < f->len && is_digit(lit[p]); ++p)
            ++run;
        return run <= s.precision;
    }
    if (c == '-') {
        for (int p = f->ccol; p < f->len; ++p)
            if (lit[p] == '-') return false;
        return f->frame[f->ccol] == '1';
    }
    return false;
}

// Deletes the character at the cursor (Delete) or before it (Backspace).
void delete_at(EDIT &e, bool backspace) {
    FIELD *f = e.f;
    int d = f->ccol;
    if (backspace) {
        --d;
        while (d > 0 && is_literal(f, d))
            --d;
        if (d == 0 && is_literal(f, d))
            while (d < f->len - 1 && is_literal(f, d))
                ++d;
    }
    // Once the text reaches the last position the end mark cannot tell
    // whether that position is filled. We keep the library's flag rule: the
    // flag is clear when an edit starts and flips after every deletion that
    // leaves the mark on the last position. Clear, the mark moves back before
    // the shift, so the shift stops one input position short and the last
    // input position keeps its character (a node field's priority digit is
    // then also copied into the last modifier position). Set, the mark
    // stays, the shift includes the last input position and it becomes blank.
    const bool full = f->used == f->len - 1;
    if (f->used > d && !(full && e.last_emptied)) --f->used;

    curs(0);
    for (int p = d; p < f->used; ++p) {
        if (!is_input(f, p)) continue;
        const int q = next_input(f, p);
        f->literal[p] = q >= 0 ? f->literal[q] : ' ';
        show_at(f, p, e.fc, e.bc);
    }
    if (is_input(f, f->used)) {
        f->literal[f->used] = ' ';
        show_at(f, f->used, e.fc, e.bc);
    }
    curs(1);
    f->ccol = d;
    while (f->used > 0 && is_literal(f, f->used))
        --f->used;
    if (f->used == f->len - 1) e.last_emptied = !e.last_emptied;
}

void report(FIELD *f, int *key) {
    if (f->p_uerr) f->p_uerr(f, key);
}

// Types character c of key *key at the cursor.
void type_at(EDIT &e, int *key, int c) {
    FIELD *f = e.f;
    if (is_literal(f, f->ccol) || !is_input(f, f->ccol)) {
        report(f, key);
        return;
    }
    if (c == 8 && f->ccol == 0) return;
    if (isneutral_(f->a_n, *key)) return;
    const bool insert = kbd_state_(2, 0x80) != 0;
    if (!valid_key(f, *key, c, insert)) {
        report(f, key);
        return;
    }
    if (c == 13) return;
    if (insert) {
        // Characters move right across literal positions and group
        // boundaries, unchecked; the last input position's character is lost.
        for (int p = f->len - 1; p > f->ccol; --p) {
            if (!is_input(f, p)) continue;
            const int q = previous_input(f, p);
            if (q >= f->ccol) f->literal[p] = f->literal[q];
        }
        f->literal[f->ccol] = static_cast<char>(c);
        curs(0);
        const int at = f->ccol;
        f_cursor(f, at);
        for (int p = at; p < f->len; ++p)
            f_putc_(f, e.fc, e.bc, static_cast<unsigned char>(f->literal[p]));
        f_cursor(f, at + 1);
        curs(1);
        f->used = raise_used(f, f->used);
    } else {
        f->literal[f->ccol] = static_cast<char>(c);
        f_putc_(f, e.fc, e.bc, c);
        if (f->used < f->len - 1 && f->ccol >= f->used) ++f->used;
    }
}

// Moves a cursor left on a literal position onto an input position.
void settle(FIELD *f) {
    if (!is_literal(f, f->ccol)) return;
    while (is_literal(f, f->ccol) && f->ccol < f->len - 1) {
        ++f->ccol;
        if (f->ccol > f->used) f->used = raise_used(f, f->used);
    }
    while (is_literal(f, f->ccol) && f->ccol > 0) {
        --f->ccol;
        if (f->ccol > f->used && f->used > 0) --f->used;
    }
}

// The movement keys; returns true when the key was one of them.
bool move(FIELD *f, const MENU_KEYS *k, int key) {
    const int len = f->len;
    const char *lit = f->literal;
    int &cc = f->ccol;
    auto is = [&](int member) { return member != 0 && key == member; };
    if (is(k->left_key)) {
        if (cc > 0) --cc;
        while (is_literal(f, cc) && cc > 0)
            --cc;
        while (is_literal(f, cc) && cc < len - 1)
            ++cc;
    } else if (is(k->right_key)) {
        if (cc < len - 1) {
            ++cc;
            if (cc >= f->used) f->used = raise_used(f, f->used);
        }
        while (is_literal(f, cc) && cc < len - 1)
            ++cc;
        while (is_literal(f, cc) && cc > 0)
            --cc;
    } else if (is(k->bol_key)) {
        cc = 0;
        while (is_literal(f, cc) && cc < len - 1)
            ++cc;
    } else if (is(k->eol_key)) {
        cc = f->used;
        while (is_literal(f, cc) && cc > 0) {
            --cc;
            --f->used;
        }
        while (is_literal(f, cc) && cc < len - 1)
            ++cc;
    } else if (is(k->nw_key)) {
        while (cc < len && is_alnum(lit[cc]))
            ++cc;
        while (cc < len - 1 && !is_alnum(lit[cc]))
            ++cc;
        while (cc > f->used)
            --cc;
    } else if (is(k->pw_key)) {
        if (cc > 0 && is_alnum(lit[cc]) && !is_alnum(lit[cc - 1])) --cc;
        while (cc > 0 && !is_alnum(lit[cc]))
            --cc;
        while (cc > 0 && is_alnum(lit[cc]))
            --cc;
        if (!is_alnum(lit[cc]) && cc < len - 1) ++cc;
        while (is_literal(f, cc) && cc < len - 1)
            ++cc;
    } else {
        return false;
    }
    // The end of the text, or a text without letters and digits, may leave
    // the cursor on a literal position; it never rests there.
    settle(f);
    return true;
}

// The field as editing starts: its text, or every input position as
// `fill` (-1: the text).
void show_start(FIELD *f, const EDIT &e, int fill) {
    f_cursor(f, 0);
    curs(0);
    if (fill == -1) {
        show_text(f, e.fc, e.bc);
    } else {
        f_cursor(f, 0);
        for (int p = 0; p < f->len; ++p)
            f_putc_(f, e.fc, e.bc,
                    is_literal(f, p) ? static_cast<unsigned char>(f->literal[p]) : fill);
    }
    curs(1);
}

// The cursor on input position `start` (-1: the first), literals skipped.
void place_start(FIELD *f, int start) {
    f->ccol = 0;
    int skip = start == -1 ? 0 : start;
    while (f->ccol < f->len - 1) {
        if (is_literal(f, f->ccol)) {
            ++f->ccol;
        } else if (skip > 0) {
            --skip;
            ++f->ccol;
        } else {
            break;
        }
        if (f->ccol > f->used) f->used = raise_used(f, f->used);
    }
    settle(f); // a start beyond the input positions
    f_cursor(f, f->ccol);
}

// One key: the program's own handling first, then an exit key, a move,
// a deletion or a character typed. 1 when it ends the editing, 0 when it
// does not, or the program's handler's error.
int take_key(FIELD *f, EDIT &e) {
    adjust_cursor_size_();
    int key = bios_key(0) & 0xFFFF;
    f->lastkey = key;
    lastkey = static_cast<unsigned>(key);
    int c = key & 0xFF;
    if (f->a_keys && f->p_uentry && isinset_(f->a_keys, key)) {
        const int r = f->p_uentry(f, &key);
        if (r < 0) return r;
        if (r > 0) return 0;
    }
    bool ended = false;
    const MENU_KEYS *k = f->p_keys;
    if (k && k->exitkeys && isinset_(k->exitkeys, key)) {
        f->lastkey = key;
        ended = true;
    }
    bool deleting = false;
    if (k && !move(f, k, key) && key == KEY_DELETE) {
        c = ' ';
        deleting = true;
    }
    if (!ended && c != 0) {
        if ((c == 8 && f->ccol > 0) || deleting)
            delete_at(e, !deleting);
        else
            type_at(e, &key, c);
        settle(f);
    }
    return ended ? 1 : 0;
}

} // namespace

int edit_field(FIELD *f, int fc, int bc, int fill, int start) {
    int save_col = 0, save_row = 0;
    get_cursor_position(&save_col, &save_row);
    const int save_shape = get_cursor_size();
    EDIT e{f, fc == -1 ? f->pc->fc : fc, bc == -1 ? f->pc->bc : bc, false};
    show_start(f, e, fill);
    place_start(f, start);

    for (int r = 0; r == 0;) {
        r = take_key(f, e);
        if (r < 0) return r;
        f_cursor(f, f->ccol);
    }

    if (f->a_keys && f->p_uexit && isinset_(f->a_keys, f->lastkey)) {
        int key = f->lastkey;
        const int r = f->p_uexit(f, &key);
        if (r < 0) return r;
    }
    f_cursor(f, 0);
    curs(0);
    show_text(f, f->pc->fc, f->pc->bc);
    cursor(save_col, save_row);
    set_absolute_cursor_size(save_shape / 256, save_shape % 256, 0);
    return 0;
}

int init_field(FIELD *f, const char *value) {
    f_cursor(f, 0);
    if (!value) value = "";
    int p = 0;
    for (; *value && p < f->len; ++p) {
        if (is_input(f, p)) f->literal[p] = *value++;
        f_putc_(f, f->pc->fc, f->pc->bc, static_cast<unsigned char>(f->literal[p]));
        if (f->ccol > f->used) f->used = raise_used(f, f->used);
    }
    for (; p < f->len; ++p) {
        if (is_input(f, p)) {
            f->literal[p] = 0;
            f_putc_(f, f->pc->fc, f->pc->bc, f->bch);
        } else {
            f_putc_(f, f->pc->fc, f->pc->bc, static_cast<unsigned char>(f->literal[p]));
        }
    }
    return 0;
}

int recolor_field(FIELD *f, int fc, int bc, int fill) {
    f_cursor(f, 0);
    for (int p = 0; p < f->len; ++p) {
        const int ch = static_cast<unsigned char>(f->literal[p]);
        f_putc_(f, fc, bc, fill == -1 || is_literal(f, p) ? ch : fill);
    }
    f_cursor(f, 0);
    return 0;
}
