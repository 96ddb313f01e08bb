// Output rules of a virtual screen: control characters, tabs, line ends and
// letter case, read by vs_putc.
#pragma once

struct FORMAT {
    int f_raw;      // non-zero: every character is stored unchanged
    int tabsize;    // tab stop distance; 0: a tab is stored as it is
    int f_eol;      // line-end rule: 0, 2, 6 or 8
    int bspace;     // 5300h: a backspace erases with a blank
    int case_use;   // 21: upper case, 22: lower case, else unchanged
    int cntrls[33]; // codes 0 to 31, then 127: non-zero stores the code
};

// f_eol values.
constexpr int EOL_CR_HOME = 0;    // CR: column 0; LF: next row, same column
constexpr int EOL_CR_NEWLINE = 2; // CR: column 0 of the next row
constexpr int EOL_LF_NEWLINE = 6; // LF: column 0 of the next row
constexpr int EOL_IGNORE = 8;     // CR and LF are ignored

// bspace value that erases with a blank (the Del key's code).
constexpr int BSPACE_ERASE = 0x5300;

// case_use values.
constexpr int CASE_UPPER = 21;
constexpr int CASE_LOWER = 22;
