// POPMENU: building popup menus, the select bar, and reading a choice.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "window/keyboard.h"
#include "window/popup.h"
#include "window/vscreen.h"
#include "window/window.h"

// Builds a popup menu in a window's cell image, directly or through a virtual screen for longer
// lists, and runs the key loop over it. create_popup_menu hangs the POPUP on the window, where the
// later calls find it. The bar's row is the window's cursor_row; with a virtual screen, that row
// plus wfrow is the item number. The bar exists only as attributes in the window's cells, so
// moving it repaints the old row and then the new one.
POPUP_ROUTINE p_user_popup1 = nullptr;
POPUP_ROUTINE p_user_popup2 = nullptr;
int ERROR_KEY = 0;

namespace {

// Number of item texts before the null pointer. Every walk over the items is
// bounded by it, whatever max_item and nod have been set to.
int count_items(const POPUP *p) {
    int n = 0;
    if (p->text)
        while (p->text[n])
            ++n;
    return n;
}

// Position of the hot character of item i within its text, or -1.
int hot_position(const POPUP *p, int i) {
    if (!p->hchar || p->hchar[i] < 0) return -1;
    const int h = p->hchar[i];
    // An offset at or past the end gives -1 too, so callers never take the terminator for a hot
    // character; i itself must be below count_items.
    return h < static_cast<int>(std::strlen(p->text[i])) ? h : -1;
}

int upper(int ch) {
    return ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch;
}

// Gives every cell of interior row `row` the attribute, keeping the characters.
void paint_row(WINDOW *w, int row, int fc, int bc) {
    // With fc 15 and bc 1 the attribute is 1 * 16 + 15 = 31, or 1Fh, and sits in the high byte: an
    // A becomes 1F41h. Rows lie w->width cells apart, not bw, because p_wbuf points into the whole
    // image.
    const uint16_t attr = static_cast<uint16_t>(((bc * 16 + fc) & 0xFF) << 8);
    uint16_t *cells = w->p_wbuf + static_cast<std::size_t>(row) * w->width;
    for (unsigned j = 0; j < w->bw; ++j)
        cells[j] = static_cast<uint16_t>((cells[j] & 0xFF) | attr);
}

bool row_inside(const WINDOW *w, int row) {
    return row >= 0 && static_cast<unsigned>(row) < w->bh;
}

int view_row(const WINDOW *w) {
    return w->p_vs ? w->p_vs->wfrow : 0;
}

} // namespace

int create_popup_menu(WINDOW **pw, POPUP *p, VSCREEN **pvs, int width, int height) {
    const int frame = p->p_border ? 2 : 0;
    const int shade = p->p_shadow ? 1 : 0;
    // A given height is the outer one: 10 rows with a border and a shadow leave nod at 10 - 2 - 1
    // = 7.
    if (height != 0) p->nod = static_cast<unsigned>(height - frame - shade);
    const int count = count_items(p);
    int longest = 0;
    for (int i = 0; i < count; ++i)
        longest = std::max(longest, static_cast<int>(std::strlen(p->text[i])));
    p->max_item = static_cast<unsigned>(count - 1);
    if (height == 0) p->nod = static_cast<unsigned>(count);
    if (width == 0) width = longest + frame + shade;
    if (height == 0) height = count + frame + shade;

    int col = p->p_border ? 1 : 0, row = col;
    if (p->p_shadow) {
        const int type = p->p_shadow->type;
        // Types 1 and 3 put the shadow on the left, 1 and 2 on top, which pushes the first item
        // inward: a border plus type 1 starts it at column 2, row 2.
        if (type == 1 || type == 3) ++col;
        if (type == 1 || type == 2) ++row;
    }

    const int r = create_window(pw, width, height);
    if (r < 1) return r;
    WINDOW *w = *pw;
    w->p_popup = p;
    // shadow_window moves p_wbuf past the shadow and shrinks the interior, so it has to run before
    // the border is placed inside what remains.
    if (p->p_shadow)
        shadow_window(w, p->p_shadow, p->p_shadow->type, static_cast<int>(p->p_shadow->color),
                      static_cast<int>(p->p_shadow->ch & 0xFF));
    if (p->p_border)
        border_window(w, p->p_border, static_cast<int>(p->p_border->hch),
                      static_cast<int>(p->p_border->vch), static_cast<int>(p->p_border->fc),
                      static_cast<int>(p->p_border->bc));
    if (p->title && p->tcol < static_cast<unsigned>(width)) {
        const bool top_shadow = p->p_shadow && (p->p_shadow->type == 1 || p->p_shadow->type == 2);
        // A title wider than the window is cut at its right edge.
        const std::string title(
            p->title, std::min(std::strlen(p->title), static_cast<std::size_t>(width) - p->tcol));
        w_prints(w, static_cast<int>(p->tcol), top_shadow ? 1 : 0, p->tfc, p->tbc, title.c_str());
    }

    COLORS *k = p->p_colors;
    const bool hot = p->hchar && k->hchfc != -1;
    if (!pvs) {
        clear_window(w, k, k->fc, k->bc, p->bch);
        // Items are cut to the interior; only the items that exist are
        // written, however many rows the window has.
        const int rows = std::min(count, static_cast<int>(std::min(p->nod, w->bh)));
        for (int i = 0; i < rows; ++i) {
            const std::string item(p->text[i],
                                   std::min(std::strlen(p->text[i]), std::size_t{w->bw}));
            w_prints(w, col, row + i, k->fc, k->bc, item.c_str());
            const int h = hot ? hot_position(p, i) : -1;
            if (h >= 0 && static_cast<unsigned>(h) < w->bw)
                w_printc(w, col + h, row + i, k->hchfc, k->bc,
                         static_cast<unsigned char>(p->text[i][h]));
        }
    } else {
        // The virtual screen gets count rows, so each item is written once at its own row, and the
        // window then loads a view that starts at row 0.
        const int v = create_virtual_screen(pvs, width, count);
        if (v < 1) return v;
        VSCREEN *vs = *pvs;
        w->p_vs = vs;
        clear_virtual_screen(vs, k, k->fc, k->bc, p->bch);
        for (int i = 0; i < count; ++i) {
            vs_prints(vs, 0, i, k->fc, k->bc, p->text[i]);
            const int h = hot ? hot_position(p, i) : -1;
            if (h >= 0)
                vs_printc(vs, h, i, k->hchfc, k->bc, static_cast<unsigned char>(p->text[i][h]));
        }
        w_load_vs(w, vs, 0, 0);
    }
    // The bar goes into the image only. Success is 0, not the id create_window gave.
    add_select_bar(w, k->bfc, k->bbc, static_cast<int>(w->cursor_row));
    return 0;
}

void add_select_bar(WINDOW *w, int fc, int bc, int row) {
    if (!row_inside(w, row)) return;
    w->cursor_row = static_cast<unsigned>(row);
    w_cursor(w, 0, row);
    paint_row(w, row, fc, bc);
}

void remove_select_bar(WINDOW *w, int fc, int bc) {
    const int row = static_cast<int>(w->cursor_row);
    if (!row_inside(w, row)) return;
    w_cursor(w, 0, row);
    paint_row(w, row, fc, bc);
    const POPUP *p = w->p_popup;
    if (!p || !p->hchar || p->p_colors->hchfc == -1) return;
    // paint_row has given the whole row one colour, so the hot character must be coloured again.
    // Its item depends on the view: wfrow 5 and bar row 2 mean item 7.
    const int item = row + view_row(w);
    if (item < 0 || item >= count_items(p)) return;
    const int h = hot_position(p, item);
    if (h < 0 || static_cast<unsigned>(h) >= w->bw) return;
    w_cursor(w, h, row);
    uint16_t &cell = w->p_wbuf[static_cast<std::size_t>(row) * w->width + h];
    const int attr = (p->p_colors->bc * 16 + p->p_colors->hchfc) & 0xFF;
    cell = static_cast<uint16_t>((cell & 0xFF) | (attr << 8));
}

int select_item(WINDOW *w, int row) {
    const POPUP *p = w->p_popup;
    if (!p) return -1;
    const COLORS *k = p->p_colors;
    // The old bar goes first, while cursor_row still names its row; add_select_bar then replaces
    // that value. A window not displayed has priority 0 and gets only its image changed.
    remove_select_bar(w, k->fc, k->bc);
    add_select_bar(w, k->bfc, k->bbc, row);
    if (w->priority != 0) w_write_(w);
    return static_cast<int>(w->cursor_row);
}

int get_selection(WINDOW *w) {
    const POPUP *p = w->p_popup;
    if (!p) return -1;
    static const MENU_KEYS none{};
    const MENU_KEYS &k = p->p_keys ? *p->p_keys : none;
    // Read once, so a nod changed by a user routine counts from the next call on.
    const int nod = static_cast<int>(p->nod);
    for (;;) {
        const int key = bios_key(0) & 0xFFFF;
        lastkey = static_cast<unsigned>(key);
        // No key reads as 0, so an unset key never matches.
        auto is = [key](int member) { return member != 0 && key == member; };
        const int cur = static_cast<int>(w->cursor_row);
        if (k.exitkeys && isinset_(k.exitkeys, key)) return -1;
        if (is(k.user_key1)) {
            if (p_user_popup1) p_user_popup1(w, key);
        } else if (is(k.user_key2)) {
            if (p_user_popup2) p_user_popup2(w, key);
        } else if (is(k.topkey)) {
            select_item(w, 0);
        } else if (is(k.bottomkey)) {
            select_item(w, nod - 1);
        } else if (is(k.selectkey)) {
            // The answer is an item number: the bar's row plus the first row in view.
            return cur + view_row(w);
        } else if (is(k.upkey)) {
            if (cur > 0) {
                select_item(w, cur - 1);
            } else if (w->p_vs) {
                // The virtual screen has no bar in it, so the same row is selected again after its
                // cells are loaded. At the first item the view stays put.
                scroll_window(w, -1, 0, 0);
                select_item(w, static_cast<int>(w->cursor_row));
            } else {
                select_item(w, nod - 1);
            }
        } else if (is(k.downkey)) {
            if (cur < nod - 1) {
                select_item(w, cur + 1);
            } else if (w->p_vs) {
                scroll_window(w, 1, 0, 0);
                select_item(w, static_cast<int>(w->cursor_row));
            } else {
                select_item(w, 0);
            }
        } else if (is(k.pgupkey) || is(k.pgdnkey)) {
            if (w->p_vs) {
                // With nod 10 the view moves at most 9 rows, so a row of the old page stays in
                // sight.
                scroll_window(w, is(k.pgupkey) ? -(nod - 1) : nod - 1, 0, 0);
                select_item(w, static_cast<int>(w->cursor_row));
            }
        } else if (!p->hchar) {
            // The key itself is returned and could equal an item number; ERROR_KEY tells them
            // apart. It is not cleared here, so a caller that tests it has to clear it beforehand.
            ERROR_KEY = 1;
            return key;
        } else {
            const int count = count_items(p);
            int first = 0, last = static_cast<int>(p->max_item);
            if (w->p_vs) {
                first = view_row(w);
                last = first + nod - 1;
            }
            // With a virtual screen only items in view are searched: wfrow 5 and nod 10 give 5 to
            // 14, cut to 11 when there are 12 items.
            if (last > count - 1) last = count - 1;
            // A key whose low byte is 0, such as a plain function key, matches nothing, since a
            // hot character is never the terminator. Case is ignored for a to z only.
            const int ch = upper(key & 0xFF);
            for (int i = first; i <= last; ++i) {
                const int h = hot_position(p, i);
                if (h >= 0 && upper(static_cast<unsigned char>(p->text[i][h])) == ch) {
                    select_item(w, i - first);
                    return i;
                }
            }
        }
    }
}

// Mode 1 sets a member and returns 0, mode 2 reads it; any other mode returns 0 and touches
// nothing. A member that holds -1 reads the same as a missing record.
int popup_def_(POPUP *p, int mode, int item, int value) {
    if (mode != 1 && mode != 2) return 0;
    const bool set = mode == 1;
    // Members marked true keep the low byte alone: 170h is stored as 70h, and -1 as 255, which in
    // item 3 is a colour and not the -1 that turns hot colouring off.
    const int low = value & 0xFF;
    // Members of the records the menu points to; a record the menu does not
    // have gives -1 like an unknown item.
    auto ints = [&](int *m, bool low_byte) {
        if (!m) return -1;
        if (!set) return *m;
        *m = low_byte ? low : value;
        return 0;
    };
    auto uints = [&](unsigned *m, bool low_byte) {
        if (!m) return -1;
        if (!set) return static_cast<int>(*m);
        *m = static_cast<unsigned>(low_byte ? low : value);
        return 0;
    };
    COLORS *c = p->p_colors;
    BORDER *b = p->p_border;
    SHADOW *s = p->p_shadow;
    MENU_KEYS *k = p->p_keys;
    switch (item) {
    case 1: return ints(c ? &c->fc : nullptr, true);
    case 2: return ints(c ? &c->bc : nullptr, true);
    case 3: return ints(c ? &c->hchfc : nullptr, true);
    case 4: return ints(c ? &c->bfc : nullptr, true);
    case 5: return ints(c ? &c->bbc : nullptr, true);
    case 6: return ints(c ? &c->icfc : nullptr, true);
    case 7: return ints(c ? &c->icbc : nullptr, true);
    case 8: return uints(b ? &b->fc : nullptr, true);
    case 9: return uints(b ? &b->bc : nullptr, true);
    case 10: return uints(b ? &b->hch : nullptr, true);
    case 11: return uints(b ? &b->vch : nullptr, true);
    case 12: return ints(&p->tfc, true);
    case 13: return ints(&p->tbc, true);
    case 14: return uints(&p->tcol, false);
    case 15: return ints(s ? &s->type : nullptr, false);
    case 16: return uints(s ? &s->color : nullptr, true);
    case 17: return ints(&p->bch, true);
    case 18: return uints(&p->max_item, false);
    case 19: return uints(&p->nod, false);
    case 20: return ints(k ? &k->topkey : nullptr, false);
    case 21: return ints(k ? &k->bottomkey : nullptr, false);
    case 22: return ints(k ? &k->upkey : nullptr, false);
    case 23: return ints(k ? &k->downkey : nullptr, false);
    case 24: return ints(k ? &k->selectkey : nullptr, false);
    case 26: return ints(k ? &k->pgupkey : nullptr, false);
    case 27: return ints(k ? &k->pgdnkey : nullptr, false);
    default: return -1;
    }
}
