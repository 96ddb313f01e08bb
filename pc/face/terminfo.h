// What the terminal face needs to know about the terminal: looked up in
// terminfo, with built-in values for the xterm, tmux/screen, linux and rxvt
// families when the entry is missing.
#pragma once
#include "pc/face/term_keys.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct TermCaps {
    int colors = 8;           // 8: bold stands for bright; 0: no colours
    bool bce = false;         // erasing fills with the current background
    bool ech = false;         // CSI n X erases n cells
    bool wrap = true;         // a character after the last column goes to the next row (am, xenl)
    std::string acs_enable;   // enacs: makes smacs reach the line-drawing set
    std::string acs_on;       // smacs: the line-drawing set
    std::string acs_off;      // rmacs
    std::string acsc;         // pairs: VT100 line-drawing letter, the terminal's byte
    std::string enter_screen; // alternate screen (smcup); empty: none
    std::string leave_screen; // rmcup
    std::string keypad_on;    // smkx: the forms the key parser reads
    std::string keypad_off;   // rmkx
    std::string metasend_on;  // Meta sends Escape, where the terminal needs asking
    std::string metasend_off;
    std::string cursor_hide;     // civis
    std::string cursor_show;     // cnorm
    std::string shape_underline; // cursor shapes; empty when the terminal has none
    std::string shape_block;
    std::string shape_reset; // the user's own cursor shape back
    KeyTable keys;
};

// A compiled terminfo entry as tic(1) writes it: the legacy or the 32-bit
// number format, and the extended capabilities after the standard ones.
struct TermEntry {
    bool found = false;
    std::vector<signed char> flags;
    std::vector<int> numbers;
    std::vector<int> string_at; // into `table`; -1 absent or cancelled
    std::string table;
    std::vector<std::pair<std::string, std::string>> extended; // extended strings by name
};
// The entry of `term`, searched for as ncurses does: $TERMINFO, ~/.terminfo,
// then $TERMINFO_DIRS or else the system's directories (/etc/terminfo,
// /lib/terminfo, /usr/share/terminfo; an empty name in $TERMINFO_DIRS stands
// for them); under each, c/name or xx/name (the first character, or its code
// in hexadecimal).
TermEntry terminfo_entry(const char *term);
// The entry from the bytes of a compiled file.
TermEntry terminfo_parse(const std::string &bytes);
// Capabilities by their terminfo names (the ones the face asks for, and any
// extended string); -1 / false / nullopt when the entry lacks them.
int terminfo_number(const TermEntry &e, const char *name);
bool terminfo_flag(const TermEntry &e, const char *name);
std::optional<std::string> terminfo_string(const TermEntry &e, const char *name);

// Capabilities of terminal type `term` (the TERM value).
TermCaps term_caps_load(const char *term);
// The built-in values alone.
TermCaps term_caps_builtin(const char *term);
