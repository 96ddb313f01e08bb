// FIELD: compiling templates, placing fields in virtual screens, reading
// their values, the field cursor and the character sets of input groups.
#include "window/field.h"

#include <cctype>
#include <cstring>
#include <new>

#include "window/keyboard.h"
#include "window/video.h"
#include "window/vscreen.h"
#include "window/window.h"

namespace {

// Compiles a template into two parallel strings of len positions: literal holds the shown text,
// while frame marks fixed text with '0', the first position of an input group with '1' and its
// further positions with '2'. Both create_field and field_spec_ parse through read_spec, so they
// split the template into the same groups. The reading functions use frame to pick input
// characters out of literal. Screen output goes through f_putc_, which writes at ccol and moves it
// on, using the virtual screen attached by vs_load_field.
constexpr int WORK_SIZE = FIELD_MAX_LEN + 1;

// Reads one input specification; p points after its "%". Returns the
// character after the specification. Never reads past the template's NUL.
const char *read_spec(const char *p, FIELD_SPEC_ *s) {
    // After the "%" of "%12.2[0-9]f" this yields width 12, precision 2, set pointing at "0-9]f"
    // and conversion 'f'.
    s->width = 0;
    s->precision = 0;
    s->set = nullptr;
    s->conversion = 0;
    bool has_width = false;
    // At most two digits belong to the width; a third would be taken as the conversion character.
    for (int i = 0; i < 2 && std::isdigit(static_cast<unsigned char>(*p)); ++i, ++p) {
        s->width = s->width * 10 + (*p - '0');
        has_width = true;
    }
    // A group always has at least one position, so that every "%" of the
    // template stays one group of the frame.
    if (!has_width || s->width == 0) s->width = 1;
    if (*p == '.') {
        ++p;
        if (*p) {
            if (std::isdigit(static_cast<unsigned char>(*p))) s->precision = *p - '0';
            ++p;
        }
    }
    // The set is not copied: it points into the template, ends at "]" rather than at a NUL, and is
    // valid only as long as that template.
    if (*p == '[') {
        s->set = ++p;
        while (*p && *p != ']')
            ++p;
        if (*p) ++p;
    }
    if (*p) s->conversion = static_cast<unsigned char>(*p++);
    return p;
}

// Also works on a half-built field, because create_field zeroes the FIELD and deleting a null
// pointer does nothing. Colours, key lists and the screen are not freed.
void release(FIELD *f) {
    delete[] f->frame;
    delete[] f->literal;
    delete[] f->templat;
    delete f;
}

char *copy_of(const char *text, std::size_t n) {
    char *s = new (std::nothrow) char[n + 1];
    if (s) {
        std::memcpy(s, text, n);
        s[n] = 0;
    }
    return s;
}

} // namespace

// Each group passed on the way overwrites *spec, so its contents mean something only when 1 is
// returned.
int field_spec_(const FIELD *f, int g, FIELD_SPEC_ *spec) {
    if (!f->templat || g < 1) return 0;
    int n = 0;
    for (const char *p = f->templat; *p;) {
        if (*p != '%') {
            ++p;
            continue;
        }
        p = read_spec(p + 1, spec);
        if (++n == g) return 1;
    }
    return 0;
}

// A field already in *pf is freed first, so *pf must be null or a valid field. Colours and key
// lists are kept as pointers and must outlive the field.
int create_field(FIELD **pf, COLORS *colors, const int *neutrals, const int *user_keys, int id,
                 const char *templat) {
    if (*pf) free_field_memory(pf);
    if (!templat) templat = "";
    FIELD *f = new (std::nothrow) FIELD{};
    if (!f) return -1;
    char *frame = new (std::nothrow) char[WORK_SIZE]();
    char *literal = new (std::nothrow) char[WORK_SIZE]();
    f->templat = copy_of(templat, std::strlen(templat));
    if (!frame || !literal || !f->templat) {
        delete[] frame;
        delete[] literal;
        release(f);
        *pf = nullptr;
        return -2;
    }
    f->id = id;
    f->pc = colors;
    f->a_n = neutrals;
    f->a_keys = user_keys;
    f->bch = ' ';

    // Positions beyond the limit are dropped, so no template can write past
    // the work strings.
    int n = 0;
    for (const char *p = templat; *p;) {
        if (*p != '%') {
            if (n < FIELD_MAX_LEN) {
                frame[n] = '0';
                literal[n] = *p;
                ++n;
            }
            ++p;
            continue;
        }
        FIELD_SPEC_ s;
        p = read_spec(p + 1, &s);
        // "Id: %3d" compiles to frame "0000122", with "Id: " and three blanks in literal, and len
        // 7.
        for (int i = 0; i < s.width && n < FIELD_MAX_LEN; ++i, ++n) {
            frame[n] = i == 0 ? '1' : '2';
            literal[n] = ' ';
        }
    }
    f->len = n;
    f->frame = copy_of(frame, n);
    f->literal = copy_of(literal, n);
    delete[] frame;
    delete[] literal;
    if (!f->frame || !f->literal) {
        release(f);
        *pf = nullptr;
        return -2;
    }
    *pf = f;
    return 0;
}

int vs_load_field(FIELD *f, VSCREEN *vs, int column, int row) {
    if (!vs) return -1;
    f->pvs = vs;
    f->col = static_cast<unsigned>(column);
    f->row = static_cast<unsigned>(row);
    return vs_prints(vs, column, row, f->pc->fc, f->pc->bc, f->literal);
}

// Groups are joined without a separator: literal "12/34" with frame "12012" gives "1234". The
// destination needs room for len + 1 characters.
int get_field(const FIELD *f, char *destination) {
    int n = 0;
    for (int p = 0; p < f->len && f->literal[p]; ++p)
        if (f->frame[p] == '1' || f->frame[p] == '2') destination[n++] = f->literal[p];
    destination[n] = 0;
    return n;
}

// Groups count from 1. As each starts with its own '1', adjacent groups stay apart; frame "12012"
// over "12/34" gives "34" for n = 2. On -1 the destination is untouched.
int parse_field(const FIELD *f, char *destination, unsigned int n) {
    if (n == 0) return -1;
    unsigned int seen = 0;
    int p = 0;
    for (; p < f->len; ++p)
        if (f->frame[p] == '1' && ++seen == n) break;
    if (p >= f->len) return -1;
    int k = 0;
    destination[k++] = f->literal[p];
    for (++p; p < f->len && f->frame[p] == '2'; ++p)
        destination[k++] = f->literal[p];
    destination[k] = 0;
    return k;
}

// A value of -1 reuses the stored one; anything else is stored, the colours going into the COLORS
// that the caller supplied. Only the screen is painted, literal keeps its text, and the cursor
// ends on the last position.
void clear_field(FIELD *f, int fc, int bc, int ch) {
    if (fc == -1)
        fc = f->pc->fc;
    else
        f->pc->fc = fc;
    if (bc == -1)
        bc = f->pc->bc;
    else
        f->pc->bc = bc;
    if (ch == -1)
        ch = f->bch;
    else
        f->bch = ch;
    f_cursor(f, 0);
    for (int i = 0; i < f->len; ++i)
        f_putc_(f, fc, bc, ch);
}

void free_field_memory(FIELD **pf) {
    if (*pf) release(*pf);
    *pf = nullptr;
}

// Mode 1 sets and mode 2 gets; another mode returns 0 and an unknown item -1.
int field_def(FIELD *f, int mode, int item, int value) {
    if (mode != 1 && mode != 2) return 0;
    const bool get = mode == 2;
    switch (item) {
    case FD_BCH:
        if (get) return f->bch;
        f->bch = value;
        return 0;
    case FD_COL:
        if (get) return static_cast<int>(f->col);
        f->col = static_cast<unsigned>(value);
        return 0;
    case FD_ROW:
        if (get) return static_cast<int>(f->row);
        f->row = static_cast<unsigned>(value);
        return 0;
    case FD_SECRET:
        if (get) return f->secret;
        f->secret = value;
        return 0;
    case FD_LEN:
        if (get) return f->len;
        // The strings were sized by the template: a longer length would let
        // every later operation run off their ends.
        if (value < 0 || value > static_cast<int>(std::strlen(f->frame))) return -1;
        f->len = value;
        // Cutting len from 8 to 5 pulls a cursor at 7 back to 4. The strings keep their size, so
        // len may later grow again up to the compiled length.
        if (f->ccol >= f->len) f->ccol = f->len > 0 ? f->len - 1 : 0;
        if (f->used >= f->len) f->used = f->len > 0 ? f->len - 1 : 0;
        return 0;
    default: return -1;
    }
}

int f_cursor(FIELD *f, int position) {
    // The upper limit must come first: with len 0 it gives -1, which the next test turns into 0.
    if (position >= f->len) position = f->len - 1;
    if (position < 0) position = 0;
    f->ccol = position;
    if (f->pvs) vs_cursor(f->pvs, static_cast<int>(f->col) + f->ccol, static_cast<int>(f->row));
    return 0;
}

int f_putc_(FIELD *f, int fc, int bc, int ch) {
    if (f->secret) ch = f->secret;
    if (f->len <= 0) return 0;
    if (f->ccol > f->len - 1) f->ccol = f->len - 1;
    // vs_putc takes no position, so the screen cursor has to be placed before it.
    f_cursor(f, f->ccol);
    if (f->pvs) vs_putc(f->pvs, fc, bc, ch);
    if (f->ccol + 1 < f->len) ++f->ccol;
    return 0;
}

void adjust_cursor_size_() {
    const int h = video.char_height;
    if (kbd_state_(2, 0x80))
        set_absolute_cursor_size(h / 2, h - 1, ega.active ? 1 : 0);
    else if (!ega.active)
        set_absolute_cursor_size(h - 2, h - 1, 0);
    else if (!video.mono)
        set_absolute_cursor_size(7, 8, 0);
    else
        set_absolute_cursor_size(12, 13, 0);
}

int in_set_(const char *set, int ch) {
    const auto *s = reinterpret_cast<const unsigned char *>(set);
    const unsigned c = static_cast<unsigned char>(ch);
    if (s[0] == '-' && c == '-') return 1;
    // A set cut short by the end of the template ends there as at its "]".
    while (*s && *s != ']') {
        // For "A-Z", s moves from 'A' past the dash to 'Z', which the next turn compares once more
        // as a single character or as the start of a range.
        if (s[1] == '-') {
            if (c >= s[0] && c <= s[2]) return 1;
            ++s;
        } else {
            if (*s == c) return 1;
            ++s;
        }
        if (*s == '-') ++s;
    }
    return 0;
}

// The list ends at a zero entry, and only the low 16 bits are compared.
int isneutral_(const int *list, int key) {
    if (!list) return 0;
    for (; *list; ++list)
        if ((*list & 0xFFFF) == (key & 0xFFFF)) return 1;
    return 0;
}
