// The key lists, the fields' key record and the time-slice option menu.
#include "editor/screen_data.h"

const int exits[25] = {0x1C0D, 0x011B, 0x1E00, 0x2E00, 0x2000, 0x1300, 0x1F00, 0x2D00, 0x7800,
                       0x7900, 0x7A00, 0x7B00, 0x7C00, 0x7D00, 0x7E00, 0x7F00, 0x8000, 0x4800,
                       0x5000, 0x0F09, 0x3B00, 0x3C00, 0x4900, 0x5100, 0};

// A blank typed as a character number on the keypad is neither typed nor
// refused.
const int neutrals[2] = {0x0020, 0};
const int helpkeys[2] = {0x3B00, 0};

// The menu part is unused (the time-slice menu answers to its digits); the
// field part moves the cursor: Left, Right, Home, End, Ctrl-Right, Ctrl-Left.
MENU_KEYS k1 = {0,     0,      0,      0,      0,      0,      0,      0, 0,
                exits, 0x4B00, 0x4D00, 0x4700, 0x4F00, 0x7400, 0x7300, 0};

BORDER b3 = {0, 3, 'd', 'd'};

MENU_TEXT pop1[4] = {"1. Split Configured Time Among Priorities",
                     "2. Give Configured Time To Each Priority",
                     "3. No Division, Call Until Time Expires", nullptr};

// The digit at the start of each item is its hot character.
const int hchars[4] = {0, 0, 0, -1};

POPUP popstruct1 = {&c3, &b3,  nullptr, &k1, 15,    3, 3, " Time Slice Option ",
                    ' ', pop1, 0,       0,   hchars};
