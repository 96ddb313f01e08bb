// What the terminal face needs to know about the terminal: looked up in
// terminfo, with built-in values for the xterm, tmux/screen, linux and rxvt
// families when the entry is missing.
#pragma once
#include "pc/term_keys.h"

#include <string>

struct TermCaps {
    int colors = 8;           // 8: bold stands for bright; 0: no colours
    bool bce = false;         // erasing fills with the current background
    bool ech = false;         // CSI n X erases n cells
    bool rep = false;         // CSI n b repeats the last character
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

// Capabilities of terminal type `term` (the TERM value).
TermCaps term_caps_load(const char *term);
// The built-in values alone.
TermCaps term_caps_builtin(const char *term);
