#include "pc/face/term_keys.h"

#include "pc/machine/cp437.h"

namespace {

// Scan codes of the US keyboard for the ASCII characters 20h-7Eh.
constexpr uint8_t ascii_scan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29};
static_assert(sizeof ascii_scan == 0x7F - 0x20);

// A key with its codes plain, with Shift, Ctrl and Alt.
struct Key {
    uint16_t plain, shift, ctrl, alt;
};
constexpr Key k_up{0x4800, 0x4800, 0x8D00, 0x9800};
constexpr Key k_down{0x5000, 0x5000, 0x9100, 0xA000};
constexpr Key k_right{0x4D00, 0x4D00, 0x7400, 0x9D00};
constexpr Key k_left{0x4B00, 0x4B00, 0x7300, 0x9B00};
constexpr Key k_home{0x4700, 0x4700, 0x7700, 0x9700};
constexpr Key k_end{0x4F00, 0x4F00, 0x7500, 0x9F00};
constexpr Key k_pgup{0x4900, 0x4900, 0x8400, 0x9900};
constexpr Key k_pgdn{0x5100, 0x5100, 0x7600, 0xA100};
constexpr Key k_ins{0x5200, 0x5200, 0x9200, 0xA200};
constexpr Key k_del{0x5300, 0x5300, 0x9300, 0xA300};
constexpr Key k_begin{0x4C00, 0x4C00, 0x8F00, 0x4C00};
constexpr Key k_none{0, 0, 0, 0};

constexpr Key fkey(int n) { // F1..F12
    if (n <= 10) {
        const uint16_t i = static_cast<uint16_t>(n - 1);
        return {static_cast<uint16_t>((0x3B + i) << 8), static_cast<uint16_t>((0x54 + i) << 8),
                static_cast<uint16_t>((0x5E + i) << 8), static_cast<uint16_t>((0x68 + i) << 8)};
    }
    const uint16_t i = static_cast<uint16_t>(n - 11);
    return {static_cast<uint16_t>((0x85 + i) << 8), static_cast<uint16_t>((0x87 + i) << 8),
            static_cast<uint16_t>((0x89 + i) << 8), static_cast<uint16_t>((0x8B + i) << 8)};
}

// Modifier bits as the terminals number them: parameter - 1.
constexpr int mod_shift = 1, mod_alt = 2, mod_ctrl = 4, mod_meta = 8;

uint16_t with_mods(const Key &k, int mods) {
    uint16_t c = k.plain;
    if (mods & (mod_alt | mod_meta))
        c = k.alt;
    else if (mods & mod_ctrl)
        c = k.ctrl;
    else if (mods & mod_shift)
        c = k.shift;
    return c ? c : k.plain;
}

// The keys of ESC [ n ~: the VT220 numbering used by xterm, PuTTY, rxvt and
// the linux console. 25-34 are the extra function keys that the linux
// console and rxvt send for Shift with F3-F10.
Key vt_key(int n, int *mods) {
    switch (n) {
    case 1:
    case 7: return k_home;
    case 2: return k_ins;
    case 3: return k_del;
    case 4:
    case 8: return k_end;
    case 5: return k_pgup;
    case 6: return k_pgdn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return fkey(n - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return fkey(n - 11);
    case 23:
    case 24: return fkey(n - 12);
    case 25:
    case 26: *mods |= mod_shift; return fkey(n - 22);
    case 28:
    case 29: *mods |= mod_shift; return fkey(n - 23);
    case 31:
    case 32:
    case 33:
    case 34: *mods |= mod_shift; return fkey(n - 24);
    default: return k_none;
    }
}

// Keypad keys of the application keypad (SS3 j..y and friends), NumLock on.
uint16_t ss3_keypad(char f) {
    switch (f) {
    case 'M': return 0x1C0D;
    case 'X': return 0x0D3D;
    case 'j': return 0x372A;
    case 'k': return 0x4E2B;
    case 'l': return 0x332C;
    case 'm': return 0x4A2D;
    case 'n': return 0x532E;
    case 'o': return 0x352F;
    case 'p': return 0x5230;
    case 'q': return 0x4F31;
    case 'r': return 0x5032;
    case 's': return 0x5133;
    case 't': return 0x4B34;
    case 'u': return 0x4C35;
    case 'v': return 0x4D36;
    case 'w': return 0x4737;
    case 'x': return 0x4838;
    case 'y': return 0x4939;
    default: return 0;
    }
}

const Key *letter_key(char f) {
    switch (f) {
    case 'A': return &k_up;
    case 'B': return &k_down;
    case 'C': return &k_right;
    case 'D': return &k_left;
    case 'H': return &k_home;
    case 'F': return &k_end;
    case 'E':
    case 'G': return &k_begin;
    default: return nullptr;
    }
}

const Key *pqrs_key(char f) {
    static constexpr Key f1 = fkey(1), f2 = fkey(2), f3 = fkey(3), f4 = fkey(4);
    switch (f) {
    case 'P': return &f1;
    case 'Q': return &f2;
    case 'R': return &f3;
    case 'S': return &f4;
    default: return nullptr;
    }
}

// Parameters of a CSI or SS3 sequence: "1;5" gives {1, 5}.
struct Params {
    int v[4] = {0, 0, 0, 0};
    int n = 0;
    bool private_marker = false;
};

Params parse_params(std::string_view p) {
    Params r;
    int cur = 0;
    bool any = false;
    for (char ch : p) {
        if (ch >= '0' && ch <= '9') {
            if (cur < 10000) cur = cur * 10 + (ch - '0');
            any = true;
        } else if (ch == ';') {
            if (r.n < 4) r.v[r.n++] = cur;
            cur = 0;
            any = true;
        } else if (ch == ':') {
            // sub-parameters are not used by any key we know; keep the main one
        } else {
            r.private_marker = true;
        }
    }
    if (any && r.n < 4) r.v[r.n++] = cur;
    return r;
}

int mods_of(int param) {
    return param > 1 ? param - 1 : 0;
}

// A character code (CSI u form, or a key with modifiers) to its BIOS code.
uint16_t char_with_mods(int ch, int mods) {
    if (ch == 13) return (mods & (mod_alt | mod_meta)) ? 0x1C00 : 0x1C0D;
    if (ch == 27) return 0x011B;
    if (ch == 9) {
        if (mods & (mod_alt | mod_meta)) return 0xA500;
        return (mods & mod_shift) ? 0x0F00 : 0x0F09;
    }
    if (ch == 127 || ch == 8) return (mods & (mod_alt | mod_meta)) ? 0x0E00 : 0x0E08;
    if (ch < 0x20 || ch > 0x7E) return 0;
    uint8_t c = static_cast<uint8_t>(ch);
    if (mods & (mod_alt | mod_meta)) return key_alt_of_char(c);
    if (mods & mod_ctrl) {
        if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
        if (c >= '@' && c <= '_') return key_of_char(static_cast<uint8_t>(c - '@'));
        return 0;
    }
    if ((mods & mod_shift) && c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
    return key_of_char(c);
}

// ESC [ ... final
uint16_t csi_key(const KeyTable &table, std::string_view params, char final) {
    Params p = parse_params(params);
    if (p.private_marker) return 0;
    const int p1 = p.n > 0 ? p.v[0] : 0;
    if (const Key *k = letter_key(final)) {
        int mods = p.n > 1 ? mods_of(p.v[1]) : (p.n == 1 ? mods_of(p1) : 0);
        if (table.putty && table.app_cursor && p.n == 0 && final >= 'A' && final <= 'D')
            mods = mod_ctrl;
        return with_mods(*k, mods);
    }
    if (const Key *k = pqrs_key(final)) {
        const int mods = p.n > 1 ? mods_of(p.v[1]) : (p.n == 1 ? mods_of(p1) : 0);
        return with_mods(*k, mods);
    }
    switch (final) {
    case 'a': return k_up.shift;
    case 'b': return k_down.shift;
    case 'c': return k_right.shift;
    case 'd': return k_left.shift;
    case 'Z': return 0x0F00;
    case 'u': return p.n > 0 ? char_with_mods(p1, p.n > 1 ? mods_of(p.v[1]) : 0) : 0;
    case '~':
    case '$':
    case '^':
    case '@': {
        int mods = p.n > 1 ? mods_of(p.v[1]) : 0;
        if (final == '$') mods |= mod_shift;
        if (final == '^') mods |= mod_ctrl;
        if (final == '@') mods |= mod_ctrl | mod_shift;
        const Key k = vt_key(p1, &mods);
        return k.plain ? with_mods(k, mods) : 0;
    }
    default: return 0;
    }
}

// ESC O [params] final
uint16_t ss3_key(const KeyTable &table, std::string_view params, char final) {
    Params p = parse_params(params);
    int mods = p.n > 0 ? mods_of(p.v[p.n - 1]) : 0;
    if (table.putty && !table.app_cursor && p.n == 0 && final >= 'A' && final <= 'D')
        mods = mod_ctrl;
    if (const Key *k = letter_key(final)) return with_mods(*k, mods);
    if (const Key *k = pqrs_key(final)) return with_mods(*k, mods);
    switch (final) { // rxvt: Ctrl with an arrow
    case 'a': return k_up.ctrl;
    case 'b': return k_down.ctrl;
    case 'c': return k_right.ctrl;
    case 'd': return k_left.ctrl;
    default: return ss3_keypad(final);
    }
}

bool is_param(uint8_t c) {
    return c >= 0x30 && c <= 0x3F;
}
bool is_intermediate(uint8_t c) {
    return c >= 0x20 && c <= 0x2F;
}
bool is_final(uint8_t c) {
    return c >= 0x40 && c <= 0x7E;
}

constexpr size_t max_sequence = 32;

bool is_alnum(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A CSI (ESC [) or SS3 (ESC O) sequence at in[0..]; the introducer is 2 bytes.
// A started sequence: it waits for its rest until the sequence delay has
// passed, however slowly a link brings the bytes.
constexpr KeyToken more{0, 0, true};

KeyToken control_sequence(const KeyTable &table, std::string_view in, KeyWait wait, bool csi) {
    const bool late = wait == KeyWait::all_late;
    const size_t n = in.size();
    if (n == 2) {
        if (!late) return more;
        // Nothing followed: Alt with "[" or "O".
        return {2, key_alt_of_char(static_cast<uint8_t>(in[1]))};
    }
    size_t i = 2;
    if (csi && static_cast<uint8_t>(in[2]) == '[') { // linux console F1-F5: ESC [ [ A..E
        if (n == 3) return late ? KeyToken{3, 0} : more;
        const char f = in[3];
        if (f >= 'A' && f <= 'E') return {4, fkey(f - 'A' + 1).plain};
        return {4, 0};
    }
    while (i < n && is_param(static_cast<uint8_t>(in[i])))
        ++i;
    const size_t params_end = i;
    while (i < n && is_intermediate(static_cast<uint8_t>(in[i]))) {
        if (csi && in[i] == '$') // rxvt ends Shift forms with "$"
            return {i + 1, csi_key(table, in.substr(2, params_end - 2), '$')};
        ++i;
    }
    if (i >= n) {
        if (!late && n < max_sequence) return more;
        return {n, 0};
    }
    const uint8_t f = static_cast<uint8_t>(in[i]);
    if (!is_final(f)) // a control byte breaks the sequence: drop what came before it
        return {i, 0};
    if (i != params_end) return {i + 1, 0}; // intermediates: no key of ours
    const std::string_view params = in.substr(2, params_end - 2);
    if (csi && f == 'M' && params.empty()) { // a mouse report, never asked for
        if (n < 6) return late ? KeyToken{n, 0} : more;
        return {6, 0};
    }
    return {i + 1, csi ? csi_key(table, params, static_cast<char>(f))
                       : ss3_key(table, params, static_cast<char>(f))};
}

// A character beyond ASCII (code point up to U+00FF, or a byte of an
// eight-bit codeset): the Alt key of its low seven bits where the program
// binds one, else its code page 437 code, character only (scan code 0).
// `cp437_byte`: cp is a byte of code page 437, not a code point.
uint16_t high_char(const KeyTable &table, char32_t cp, bool cp437_byte = false) {
    if (cp >= 0x80 && cp <= 0xFF && table.meta_alt.test(cp & 0x7F))
        return key_alt_of_char(static_cast<uint8_t>(cp & 0x7F));
    if (cp437_byte) return static_cast<uint16_t>(cp);
    const int c = cp >= 0x80 ? cp437_from_unicode(cp) : -1;
    return c > 0 ? static_cast<uint16_t>(c) : uint16_t{0};
}

// A UTF-8 character; the rest of one cut short waits like a sequence.
KeyToken utf8_char(const KeyTable &table, std::string_view in, KeyWait wait) {
    const uint8_t b0 = static_cast<uint8_t>(in[0]);
    size_t len = 0;
    char32_t cp = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        return {1, 0};
    }
    for (size_t i = 1; i < len; ++i) {
        if (i >= in.size()) return wait == KeyWait::all_late ? KeyToken{i, 0} : more;
        const uint8_t b = static_cast<uint8_t>(in[i]);
        if ((b & 0xC0) != 0x80) return {i, 0};
        cp = (cp << 6) | (b & 0x3F);
    }
    return {len, high_char(table, cp)};
}

// A character at the front that is not ASCII.
KeyToken beyond_ascii(const KeyTable &table, std::string_view in, KeyWait wait) {
    if (table.charset == KeyCharset::utf8) return utf8_char(table, in, wait);
    // A whole UTF-8 character in one read is a UTF-8 terminal under a locale
    // that says otherwise (LANG=C over ssh): "é" must not be Alt-C and ")".
    const uint8_t b0 = static_cast<uint8_t>(in[0]);
    const size_t len = b0 >= 0xC2 && b0 <= 0xDF   ? 2
                       : b0 >= 0xE0 && b0 <= 0xEF ? 3
                       : b0 >= 0xF0 && b0 <= 0xF4 ? 4
                                                  : 0;
    bool whole = len > 0 && in.size() >= len;
    for (size_t i = 1; whole && i < len; ++i)
        whole = (static_cast<uint8_t>(in[i]) & 0xC0) == 0x80;
    if (whole) return utf8_char(table, in, wait);
    return {1, high_char(table, b0, table.charset == KeyCharset::cp437)};
}

// The longest of the terminal's own sequences that starts `in`; `partial`
// tells whether `in` is the beginning of a longer one.
const KeySeq *terminfo_match(const KeyTable &table, std::string_view in, bool *partial) {
    const KeySeq *best = nullptr;
    *partial = false;
    for (const KeySeq &s : table.seqs) {
        if (s.bytes.size() < 2) continue;
        if (in.size() >= s.bytes.size()) {
            if (in.substr(0, s.bytes.size()) == s.bytes &&
                (!best || s.bytes.size() > best->bytes.size()))
                best = &s;
        } else if (std::string_view(s.bytes).substr(0, in.size()) == in) {
            *partial = true;
        }
    }
    return best;
}

} // namespace

uint16_t key_of_char(uint8_t ch) {
    if (ch >= 0x20 && ch < 0x7F) return static_cast<uint16_t>(ascii_scan[ch - 0x20] << 8 | ch);
    switch (ch) {
    case 0x00: return 0x0300;
    case 0x08:
    case 0x7F: return 0x0E08;
    case 0x09: return 0x0F09;
    case 0x0A:
    case 0x0D: return 0x1C0D;
    case 0x1B: return 0x011B;
    case 0x1C: return 0x2B1C;
    case 0x1D: return 0x1B1D;
    case 0x1E: return 0x071E;
    case 0x1F: return 0x0C1F;
    default:
        if (ch < 0x1B) // Ctrl with a letter: the letter's scan code
            return static_cast<uint16_t>(ascii_scan['A' + ch - 1 - 0x20] << 8 | ch);
        return 0;
    }
}

uint16_t key_alt_of_char(uint8_t ch) {
    if (ch == ' ') return 0x3920;
    if (ch > 0x20 && ch < 0x7F) {
        const uint8_t s = ascii_scan[ch - 0x20];
        // The top row (1 to =) has its own Alt codes 78h-83h.
        if (s >= 0x02 && s <= 0x0D) return static_cast<uint16_t>((s + 0x76) << 8);
        return static_cast<uint16_t>(s << 8);
    }
    switch (ch) {
    case 0x08:
    case 0x7F: return 0x0E00;
    case 0x09: return 0xA500;
    case 0x0A:
    case 0x0D: return 0x1C00;
    default:
        if (ch >= 0x01 && ch < 0x1B)
            return static_cast<uint16_t>(ascii_scan['A' + ch - 1 - 0x20] << 8);
        return 0;
    }
}

KeyToken key_token(const KeyTable &table, std::string_view in, KeyWait wait) {
    const uint8_t b0 = static_cast<uint8_t>(in[0]);
    if (b0 != 0x1B) {
        if (b0 >= 0x80) return beyond_ascii(table, in, wait);
        return {1, key_of_char(b0)};
    }
    // A lone ESC is the Esc key once the ESC delay has passed; a byte that
    // came within it makes Alt with that key or starts a sequence.
    if (in.size() == 1) return wait == KeyWait::open ? KeyToken{0, 0} : KeyToken{1, 0x011B};
    const bool late = wait == KeyWait::all_late;
    bool partial = false;
    if (const KeySeq *s = terminfo_match(table, in, &partial); s && !(partial && !late))
        return {s->bytes.size(), s->code};
    if (partial && !late) return more;
    const uint8_t b1 = static_cast<uint8_t>(in[1]);
    if (b1 == '[') return control_sequence(table, in, wait, true);
    if (b1 == 'O') return control_sequence(table, in, wait, false);
    if (b1 == 0x1B) {
        // ESC ESC with a sequence behind it: Alt with that key (Meta sends
        // Escape); otherwise the first ESC is an Esc of its own.
        if (in.size() == 2) return wait == KeyWait::open ? KeyToken{0, 0} : KeyToken{1, 0x011B};
        if (in[2] == '[' || in[2] == 'O') {
            KeyToken t = key_token(table, in.substr(1), wait);
            if (t.len == 0) return t;
            const uint16_t c = t.code;
            // The Alt form of a key that has one (arrows, function keys...).
            const Key *alts[] = {&k_up,  &k_down, &k_right, &k_left, &k_home,
                                 &k_end, &k_pgup, &k_pgdn,  &k_ins,  &k_del};
            uint16_t alt = c;
            for (const Key *k : alts)
                if (k->plain == c) alt = k->alt;
            for (int f = 1; f <= 12; ++f)
                if (fkey(f).plain == c) alt = fkey(f).alt;
            return {t.len + 1, alt};
        }
        return {1, 0x011B};
    }
    if (b1 >= 0x80) { // Alt with a character beyond ASCII: the character
        KeyToken t = beyond_ascii(table, in.substr(1), wait);
        return t.len ? KeyToken{t.len + 1, t.code} : t;
    }
    return {2, key_alt_of_char(b1)};
}

size_t key_decode(const KeyTable &table, std::string_view in, KeyWait wait,
                  std::vector<uint16_t> &out) {
    size_t pos = 0;
    while (pos < in.size()) {
        const KeyToken t = key_token(table, in.substr(pos), wait);
        if (t.len == 0) break;
        if (t.code) out.push_back(t.code);
        pos += t.len;
    }
    return pos;
}

std::bitset<128> key_meta_alt_of(const int *keyset) {
    // Letters and digits only: the Shift forms of the top row ("@" is Alt-2's
    // key) would take typed characters such as U+00C0 for Alt keys.
    std::bitset<128> set;
    for (const int *k = keyset; k && *k; ++k)
        for (uint8_t c = '0'; c <= 'z'; ++c)
            if (is_alnum(c) && (*k & 0xFF) == 0 && key_alt_of_char(c) == *k) set.set(c);
    return set;
}
