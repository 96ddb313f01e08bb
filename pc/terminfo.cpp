#include "pc/terminfo.h"

#include <cstring>
#include <string_view>

#include <term.h> // libtinfo; its macros stay inside this file

namespace {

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

std::string cap(const char *name) {
    // tigetstr takes a char * in older headers
    char *s = tigetstr(const_cast<char *>(name));
    if (s == nullptr || s == reinterpret_cast<char *>(-1)) return {};
    // Padding ($<5>, $<2/>) is for terminals at 9600 baud; nothing waits here.
    std::string out;
    for (const char *p = s; *p; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char *end = std::strchr(p, '>');
            if (end != nullptr) {
                p = end;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

bool flag(const char *name) {
    return tigetflag(const_cast<char *>(name)) > 0;
}

struct NamedKey {
    const char *name;
    uint16_t code;
};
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
    if (size_t at = c.keypad_on.find("\033[?1h"); at != std::string::npos)
        c.keypad_on.replace(at, 5, "\033[?1l");
}

} // namespace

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
    c.rep = starts(term, "xterm") || starts(term, "putty");
    c.acs_on = "\033(0";
    c.acs_off = "\033(B";
    c.acsc = vt100_acsc;
    c.keypad_on = "\033[?1h\033=";
    c.keypad_off = "\033[?1l\033>";
    c.cursor_hide = "\033[?25l";
    c.cursor_show = "\033[?25h";
    set_shapes(c, term);
    if (starts(term, "xterm")) {
        c.metasend_on = "\033[?1036h";
        c.metasend_off = "\033[?1036l";
    }
    c.keys.putty = starts(term, "putty");
    putty_normal_cursor(c);
    c.keys.app_cursor = c.keypad_on.find("\033[?1h") != std::string::npos;
    return c;
}

TermCaps term_caps_load(const char *term) {
    TermCaps c = term_caps_builtin(term);
    if (term == nullptr || *term == 0) return c;
    int err = 0;
    // Output to fd -1 is never used: we only read the entry.
    if (setupterm(term, -1, &err) != 0) return c;
    const int colors = tigetnum(const_cast<char *>("colors"));
    c.colors = colors > 0 ? colors : 0;
    c.bce = flag("bce");
    c.ech = !cap("ech").empty();
    c.rep = !cap("rep").empty();
    c.acs_enable = cap("enacs");
    c.acs_on = cap("smacs");
    c.acs_off = cap("rmacs");
    c.acsc = cap("acsc");
    if (c.acs_on.empty()) c.acsc.clear();
    c.enter_screen = cap("smcup");
    c.leave_screen = cap("rmcup");
    if (std::string s = cap("smkx"); !s.empty()) {
        c.keypad_on = s;
        c.keypad_off = cap("rmkx");
    } else {
        c.keypad_on.clear();
        c.keypad_off.clear();
    }
    if (std::string s = cap("civis"); !s.empty()) c.cursor_hide = s;
    if (std::string s = cap("cnorm"); !s.empty()) c.cursor_show = s;
    if (std::string s = cap("Ss"); !s.empty() && c.shape_block.empty()) {
        c.shape_underline = "\033[3 q";
        c.shape_block = "\033[1 q";
        c.shape_reset = "\033[0 q";
    }
    if (c.shape_block.empty()) {
        // Terminfo's very visible cursor as the block where it has one.
        if (std::string s = cap("cvvis"); !s.empty()) {
            c.shape_block = s;
            c.shape_underline = c.cursor_show;
        }
    }
    putty_normal_cursor(c);
    c.keys.app_cursor = c.keypad_on.find("\033[?1h") != std::string::npos;
    auto add = [&c](const NamedKey &k) {
        // Terminfo's cursor keys are the forms of application mode.
        if (is_cursor_key(k.name) && !c.keys.app_cursor) return;
        if (std::string s = cap(k.name); s.size() >= 2 && s[0] == '\033')
            c.keys.seqs.push_back({s, k.code});
    };
    for (const NamedKey &k : named_keys)
        add(k);
    for (const NamedKey &k : extended_keys)
        add(k);
    del_curterm(cur_term);
    cur_term = nullptr;
    return c;
}
