/*
 * Turns a terminal type name into a TermCaps. term_caps_load begins with guesses made from the
 * name alone, then looks for a compiled terminfo entry in the directories the environment gives
 * and overrides many of the guesses with what the entry says. The parser keeps the entry's raw
 * arrays and string table; a capability is found by name only when asked for, through fixed
 * indexes for the standard ones and a name list for the extended ones. Key sequences come from an
 * entry alone. Nothing is cached, so each load reads the environment and the files again.
 */
#include "pc/face/terminfo.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// substr clamps to the length of s, so a name shorter than the prefix compares unequal and does
// not throw.
bool starts(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// Terminals that understand DECSCUSR (CSI n SP q) for the cursor shape.
bool has_decscusr(std::string_view term) {
    return starts(term, "xterm") || starts(term, "tmux") || starts(term, "rxvt-unicode") ||
           starts(term, "screen") || starts(term, "putty") || starts(term, "vte") ||
           starts(term, "gnome") || starts(term, "konsole") || starts(term, "alacritty") ||
           starts(term, "foot") || starts(term, "kitty");
}

// A name of neither kind leaves the three shape strings as they were. term_caps_load tests
// shape_block for being empty to decide whether the entry must supply a shape.
void set_shapes(TermCaps &c, std::string_view term) {
    if (starts(term, "linux")) {
        // The linux console's own cursor sizes: default (underline), full block.
        c.shape_underline = "\033[?2c";
        c.shape_block = "\033[?6c";
        c.shape_reset = "\033[?0c";
    } else if (has_decscusr(term)) {
        c.shape_underline = "\033[3 q"; // blinking, as the PC cursor does
        c.shape_block = "\033[1 q";
        c.shape_reset = "\033[0 q";
    }
}

// The VT100's own line-drawing letters, as terminals of the families know them.
constexpr const char *vt100_acsc = "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";

// Where the standard capabilities this program asks for sit in the
// entry's arrays (the order of term(5), fixed since System V).
struct StandardCap {
    const char *name;
    int index;
};
// Flags, numbers and strings are counted separately: index 28 is bce among the flags and smcup
// among the strings.
constexpr StandardCap standard_flags[] = {{"am", 1}, {"xenl", 4}, {"bce", 28}};
constexpr StandardCap standard_numbers[] = {{"colors", 13}};
constexpr StandardCap standard_strings[] = {
    {"civis", 13}, {"cnorm", 16},  {"cvvis", 20}, {"smacs", 25}, {"smcup", 28}, {"ech", 37},
    {"rmacs", 38}, {"rmcup", 40},  {"kdch1", 59}, {"kcud1", 61}, {"kf1", 66},   {"kf10", 67},
    {"kf2", 68},   {"kf3", 69},    {"kf4", 70},   {"kf5", 71},   {"kf6", 72},   {"kf7", 73},
    {"kf8", 74},   {"kf9", 75},    {"khome", 76}, {"kich1", 77}, {"kcub1", 79}, {"knp", 81},
    {"kpp", 82},   {"kcuf1", 83},  {"kcuu1", 87}, {"rmkx", 88},  {"smkx", 89},  {"acsc", 146},
    {"kcbt", 148}, {"enacs", 155}, {"kend", 164}, {"kent", 165}, {"kfnd", 167}, {"kslt", 193},
    {"kLFT", 201}, {"kRIT", 210},  {"kf11", 216}, {"kf12", 217},
};

// The result -1 also tells terminfo_string that the name is not a standard one and must be sought
// among the extended names.
template <size_t N> int standard_index(const StandardCap (&caps)[N], const char *name) {
    for (const StandardCap &c : caps)
        if (std::strcmp(c.name, name) == 0) return c.index;
    return -1;
}

// Little-endian 16-bit values; the 32-bit form only for numbers.
struct Reader {
    // Held by reference: the bytes must outlive the reader and the views that bytes() hands out.
    const std::string &b;
    size_t at = 0;
    // Once false it stays false, so a caller may do many reads and test once at the end. A failed
    // read does not move `at`.
    bool ok = true;
    int s16() {
        if (at + 2 > b.size()) {
            ok = false;
            return -1;
        }
        // The bytes are joined unsigned and then taken as signed: 1A 01 gives 282, and FF FF gives
        // -1, the mark of an absent capability.
        const int v = static_cast<int16_t>(static_cast<uint8_t>(b[at]) |
                                           static_cast<uint8_t>(b[at + 1]) << 8);
        at += 2;
        return v;
    }
    int s32() {
        if (at + 4 > b.size()) {
            ok = false;
            return -1;
        }
        uint32_t v = 0;
        // Goes from the last byte to the first, so that the first one read ends up lowest.
        for (int i = 3; i >= 0; --i)
            v = v << 8 | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
        at += 4;
        return static_cast<int32_t>(v);
    }
    std::string_view bytes(size_t n) {
        if (at + n > b.size()) {
            ok = false;
            return {};
        }
        std::string_view v(b.data() + at, n);
        at += n;
        return v;
    }
    // Evenness counts from the start of the file: a 12-byte header, 5 bytes of names and 38 flags
    // end at 55, so the numbers start at 56.
    void align() {
        if (at % 2 != 0) ++at;
    }
};

// The NUL-ended string at `offset` in `table`, if it lies inside.
std::optional<std::string> table_string(std::string_view table, int offset) {
    // Negative offsets mark absent (-1) and cancelled (-2) strings. An offset to a lone NUL is a
    // present but empty string.
    if (offset < 0 || static_cast<size_t>(offset) >= table.size()) return std::nullopt;
    const size_t end = table.find('\0', static_cast<size_t>(offset));
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(
        table.substr(static_cast<size_t>(offset), end - static_cast<size_t>(offset)));
}

// Keeps only the extended strings; flags and numbers are read past to reach the offsets. On bad
// counts or a short file it returns before adding to `e`, and the standard part stays usable.
void parse_extended(Reader &r, bool wide, TermEntry &e) {
    r.align();
    // The fourth count is of the strings in the table (values present and
    // names), not of the offsets: every value and every name has an offset.
    const int flags = r.s16(), numbers = r.s16(), strings = r.s16();
    r.s16();
    const int size = r.s16();
    if (!r.ok || flags < 0 || numbers < 0 || strings < 0 || size < 0) return;
    // Each string has a value offset and a name offset, flags and numbers a name offset only. With
    // 1 flag, no numbers and 2 strings there are 5: two values, then the flag's name, then the two
    // string names at indexes 3 and 4. Each count is at most 32767, so the sum fits an int.
    const int items = flags + numbers + strings * 2;
    r.bytes(static_cast<size_t>(flags));
    r.align();
    for (int i = 0; i < numbers; ++i)
        wide ? r.s32() : r.s16();
    std::vector<int> offsets(static_cast<size_t>(items));
    for (int &o : offsets)
        o = r.s16();
    const std::string_view table = r.bytes(static_cast<size_t>(size));
    if (!r.ok) return;
    // The names follow the last of the values.
    size_t names = 0;
    // Finds the end of the furthest value, its NUL included: a lone 6-character value at offset 0
    // puts the names at 7.
    for (int i = 0; i < strings; ++i)
        if (std::optional<std::string> v = table_string(table, offsets[static_cast<size_t>(i)]))
            names = std::max(names,
                             static_cast<size_t>(offsets[static_cast<size_t>(i)]) + v->size() + 1);
    if (names > table.size()) return;
    // Name offsets count from the start of this part, not from the start of the whole table.
    const std::string_view name_table = table.substr(names);
    for (int i = 0; i < strings; ++i) {
        const size_t name_at = static_cast<size_t>(strings + flags + numbers + i);
        std::optional<std::string> value = table_string(table, offsets[static_cast<size_t>(i)]);
        std::optional<std::string> name = table_string(name_table, offsets[name_at]);
        if (value && name) e.extended.emplace_back(std::move(*name), std::move(*value));
    }
}

// Padding ($<5>, $<2/>) is for terminals at 9600 baud; nothing waits here.
std::string without_padding(const std::string &s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
            // A "$<" that is never closed is no padding and is copied as ordinary text.
            const size_t end = s.find('>', i);
            if (end != std::string::npos) {
                // Stops on the '>' itself; the loop's own increment then steps past it.
                i = end;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Read a regular file of at most `limit` bytes; empty when there is none.
std::string small_file(const std::string &path, size_t limit) {
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer, since the file's type
    // is known only after fstat.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    std::string data;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) <= limit) {
        data.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < data.size()) {
            const ssize_t n = read(fd, data.data() + got, data.size() - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        // Cuts off the unread tail, so that after a short read the parser sees missing bytes and
        // not zeros.
        data.resize(got);
    }
    close(fd);
    return data;
}

// The order is the priority, as terminfo_entry takes the first entry that parses: TERMINFO, then
// the home directory, then either TERMINFO_DIRS or the system directories.
std::vector<std::string> terminfo_dirs() {
    std::vector<std::string> dirs;
    if (const char *t = std::getenv("TERMINFO"); t && *t) dirs.emplace_back(t);
    if (const char *home = std::getenv("HOME"); home && *home)
        dirs.push_back(std::string(home) + "/.terminfo");
    auto system = [&dirs] {
        for (const char *d : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"})
            dirs.emplace_back(d);
    };
    if (const char *list = std::getenv("TERMINFO_DIRS"); list && *list) {
        std::string_view rest = list;
        for (;;) {
            const size_t colon = rest.find(':');
            // Without a colon the length is npos, which takes all that is left.
            const std::string_view d = rest.substr(0, colon);
            // An empty item stands for the system directories: "/opt/ti:" gives /opt/ti and then
            // those three.
            if (d.empty())
                system();
            else
                dirs.emplace_back(d);
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    } else {
        system();
    }
    return dirs;
}

struct NamedKey {
    const char *name;
    uint16_t code;
};
// terminfo_string resolves both kinds of name here: most are standard, while kLFT5 and kRIT5 come
// from the extended list. kfnd and kslt give the same codes as khome and kend.
constexpr NamedKey named_keys[] = {
    {"kcuu1", 0x4800}, {"kcud1", 0x5000}, {"kcub1", 0x4B00}, {"kcuf1", 0x4D00}, {"khome", 0x4700},
    {"kend", 0x4F00},  {"kpp", 0x4900},   {"knp", 0x5100},   {"kich1", 0x5200}, {"kdch1", 0x5300},
    {"kcbt", 0x0F00},  {"kent", 0x1C0D},  {"kf1", 0x3B00},   {"kf2", 0x3C00},   {"kf3", 0x3D00},
    {"kf4", 0x3E00},   {"kf5", 0x3F00},   {"kf6", 0x4000},   {"kf7", 0x4100},   {"kf8", 0x4200},
    {"kf9", 0x4300},   {"kf10", 0x4400},  {"kf11", 0x8500},  {"kf12", 0x8600},  {"kLFT5", 0x7300},
    {"kRIT5", 0x7400}, {"kfnd", 0x4700},  {"kslt", 0x4F00},
};
// The other extended names: Ctrl (5) and Alt (3) with the cursor keys.
constexpr NamedKey extended_keys[] = {
    {"kUP5", 0x8D00},  {"kDN5", 0x9100}, {"kHOM5", 0x7700}, {"kEND5", 0x7500}, {"kPRV5", 0x8400},
    {"kNXT5", 0x7600}, {"kDC5", 0x9300}, {"kLFT3", 0x9B00}, {"kRIT3", 0x9D00}, {"kUP3", 0x9800},
    {"kDN3", 0xA000},  {"kLFT", 0x4B00}, {"kRIT", 0x4D00},
};

bool is_cursor_key(const char *name) {
    return std::strncmp(name, "kcu", 3) == 0;
}

// PuTTY may refuse application cursor keys (a setting of its own) but never
// normal ones; asked for normal mode it is known to send ESC O for Ctrl.
void putty_normal_cursor(TermCaps &c) {
    if (!c.keys.putty) return;
    // Both sequences are 5 bytes long, so the rest of the string, such as the keypad's ESC =, is
    // kept.
    if (size_t at = c.keypad_on.find("\033[?1h"); at != std::string::npos)
        c.keypad_on.replace(at, 5, "\033[?1l");
}

} // namespace

// This is the whole answer when no entry is found, and a null name counts as an empty one. Fields
// that no rule here sets keep the defaults of TermCaps.
TermCaps term_caps_builtin(const char *term_c) {
    const std::string_view term = term_c ? term_c : "";
    TermCaps c;
    if (starts(term, "vt"))
        c.colors = 0;
    else if (term.find("256color") != std::string_view::npos ||
             term.find("direct") != std::string_view::npos)
        c.colors = 256;
    else if (term.find("16color") != std::string_view::npos)
        c.colors = 16;
    if (!starts(term, "linux") && !starts(term, "vt") && term != "ansi") {
        c.enter_screen = "\033[?1049h";
        c.leave_screen = "\033[?1049l";
    }
    c.bce = starts(term, "xterm") || starts(term, "linux") || starts(term, "rxvt") ||
            starts(term, "putty");
    c.ech = !starts(term, "vt100") && !starts(term, "rxvt");
    c.acs_on = "\033(0";
    c.acs_off = "\033(B";
    c.acsc = vt100_acsc;
    c.keypad_on = "\033[?1h\033=";
    c.keypad_off = "\033[?1l\033>";
    c.cursor_hide = "\033[?25l";
    c.cursor_show = "\033[?25h";
    set_shapes(c, term);
    // Mode 1036 makes xterm send ESC before a key pressed with Alt. term_caps_load leaves these
    // two strings alone, so they hold with an entry too.
    if (starts(term, "xterm")) {
        c.metasend_on = "\033[?1036h";
        c.metasend_off = "\033[?1036l";
    }
    // Must be set before putty_normal_cursor, which does nothing without it. app_cursor is worked
    // out last, from the string as that call leaves it: false for PuTTY.
    c.keys.putty = starts(term, "putty");
    putty_normal_cursor(c);
    c.keys.app_cursor = c.keypad_on.find("\033[?1h") != std::string::npos;
    return c;
}

TermEntry terminfo_parse(const std::string &bytes) {
    TermEntry e;
    Reader r{bytes};
    const int magic = r.s16();
    // The two magics are octal: 0432 is stored as 1A 01 and has 16-bit numbers, 01036 as 1E 02 and
    // has 32-bit ones.
    if (magic != 0432 && magic != 01036) return e;
    const bool wide = magic == 01036;
    // The declarators are evaluated from left to right, which is the order of the header's fields.
    const int names = r.s16(), flags = r.s16(), numbers = r.s16(), strings = r.s16(),
              size = r.s16();
    if (!r.ok || names < 0 || flags < 0 || numbers < 0 || strings < 0 || size < 0) return e;
    r.bytes(static_cast<size_t>(names));
    // Read as signed, so that a cancelled flag (FE, -2) stays below zero and terminfo_flag reports
    // it as not set.
    for (const char f : r.bytes(static_cast<size_t>(flags)))
        e.flags.push_back(static_cast<signed char>(f));
    r.align();
    for (int i = 0; i < numbers; ++i)
        e.numbers.push_back(wide ? r.s32() : r.s16());
    for (int i = 0; i < strings; ++i)
        e.string_at.push_back(r.s16());
    // Copied, so that the entry does not depend on the file's bytes; string_at holds offsets into
    // this copy.
    e.table = std::string(r.bytes(static_cast<size_t>(size)));
    if (!r.ok) return TermEntry{};
    e.found = true;
    if (r.at < bytes.size()) parse_extended(r, wide, e);
    return e;
}

TermEntry terminfo_entry(const char *term) {
    // A type name is a file name in one directory, never a path.
    if (term == nullptr || *term == 0 || std::strchr(term, '/') != nullptr ||
        std::strlen(term) > 255)
        return {};
    // Entries lie under the first letter or its hex code: x/xterm or 78/xterm. The unsigned cast
    // keeps a byte above 7F to two digits.
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
    for (const std::string &dir : terminfo_dirs())
        for (const std::string &sub : {std::string(1, term[0]), std::string(hex)}) {
            const std::string bytes = small_file(dir + "/" + sub + "/" + term, 1 << 16);
            if (bytes.empty()) continue;
            TermEntry e = terminfo_parse(bytes);
            // A file that does not parse does not end the search; the next place is tried.
            if (e.found) return e;
        }
    return {};
}

// Gives -1 alike for a name not in the table, an array too short to hold it, and an absent or
// cancelled value.
int terminfo_number(const TermEntry &e, const char *name) {
    const int i = standard_index(standard_numbers, name);
    if (i < 0 || static_cast<size_t>(i) >= e.numbers.size()) return -1;
    return e.numbers[static_cast<size_t>(i)] >= 0 ? e.numbers[static_cast<size_t>(i)] : -1;
}

bool terminfo_flag(const TermEntry &e, const char *name) {
    const int i = standard_index(standard_flags, name);
    return i >= 0 && static_cast<size_t>(i) < e.flags.size() && e.flags[static_cast<size_t>(i)] > 0;
}

std::optional<std::string> terminfo_string(const TermEntry &e, const char *name) {
    const int i = standard_index(standard_strings, name);
    // A standard name is settled here and is never looked up among the extended ones.
    if (i >= 0) {
        if (static_cast<size_t>(i) >= e.string_at.size()) return std::nullopt;
        return table_string(e.table, e.string_at[static_cast<size_t>(i)]);
    }
    for (const auto &[n, v] : e.extended)
        if (n == name) return v;
    return std::nullopt;
}

TermCaps term_caps_load(const char *term) {
    TermCaps c = term_caps_builtin(term);
    const TermEntry e = terminfo_entry(term);
    if (!e.found) return c;
    // Absent and empty capabilities both come out as an empty string, so the tests below need not
    // tell them apart.
    auto cap = [&e](const char *name) {
        return without_padding(terminfo_string(e, name).value_or(std::string()));
    };
    const int colors = terminfo_number(e, "colors");
    // An entry without a colour count means no colours, whatever the name suggested.
    c.colors = colors > 0 ? colors : 0;
    c.bce = terminfo_flag(e, "bce");
    c.ech = !cap("ech").empty();
    c.wrap = terminfo_flag(e, "am") && terminfo_flag(e, "xenl");
    c.acs_enable = cap("enacs");
    c.acs_on = cap("smacs");
    c.acs_off = cap("rmacs");
    c.acsc = cap("acsc");
    // The letter map is of no use without a sequence to switch the set on.
    if (c.acs_on.empty()) c.acsc.clear();
    c.enter_screen = cap("smcup");
    c.leave_screen = cap("rmcup");
    // The two are taken or cleared as a pair. Keeping the built-in keypad_on would claim
    // application mode, which this entry does not offer.
    if (std::string s = cap("smkx"); !s.empty()) {
        c.keypad_on = s;
        c.keypad_off = cap("rmkx");
    } else {
        c.keypad_on.clear();
        c.keypad_off.clear();
    }
    // Unlike the capabilities above, these keep the built-in sequence when the entry has none.
    if (std::string s = cap("civis"); !s.empty()) c.cursor_hide = s;
    if (std::string s = cap("cnorm"); !s.empty()) c.cursor_show = s;
    // Ss only shows that shapes are supported. Its own text takes a parameter, so fixed sequences
    // are used in its place.
    if (std::string s = cap("Ss"); !s.empty() && c.shape_block.empty()) {
        c.shape_underline = "\033[3 q";
        c.shape_block = "\033[1 q";
        c.shape_reset = "\033[0 q";
    }
    if (c.shape_block.empty()) {
        // Terminfo's very visible cursor as the block where it has one.
        if (std::string s = cap("cvvis"); !s.empty()) {
            c.shape_block = s;
            // Uses cursor_show, so it must come after cnorm has been read.
            c.shape_underline = c.cursor_show;
        }
    }
    // Needed again, as smkx may have replaced the string that term_caps_builtin adjusted.
    // app_cursor must then be settled before any key is added.
    putty_normal_cursor(c);
    c.keys.app_cursor = c.keypad_on.find("\033[?1h") != std::string::npos;
    auto add = [&c, &cap](const NamedKey &k) {
        // Terminfo's cursor keys are the forms of application mode.
        if (is_cursor_key(k.name) && !c.keys.app_cursor) return;
        // Drops keys that send a single byte or do not start with ESC, such as an Enter that sends
        // a plain CR; a lone ESC would look like the Escape key.
        if (std::string s = cap(k.name); s.size() >= 2 && s[0] == '\033')
            c.keys.seqs.push_back({s, k.code});
    };
    for (const NamedKey &k : named_keys)
        add(k);
    for (const NamedKey &k : extended_keys)
        add(k);
    return c;
}
