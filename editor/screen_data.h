// The program's screen data: the windows and virtual screens of the node
// list screen, its colour sets, border records, output format, fields, key
// lists and the time-slice menu. The message window w8 lives with the
// messages (messages/messages.h), which draw into it.
#pragma once

#include "messages/messages.h"
#include "window/field.h"
#include "window/format.h"
#include "window/popup.h"
#include "window/vscreen.h"
#include "window/window.h"

// Created when the screen is prepared (w1, w8) or when the editor is built.
extern WINDOW *w1;   // node list, 76 x 23
extern WINDOW *w3;   // settings, 74 x 15
extern WINDOW *w4;   // confirmation box, 49 x 9
extern WINDOW *w5;   // time-slice menu
extern VSCREEN *vs1; // node list content, 76 x 16
extern VSCREEN *vs2; // settings content, 74 x 12

// Colour sets (colour numbers).
extern COLORS c2; // passed when w1, vs1 and w8 are cleared
extern COLORS c3; // untagged node field; the popup menu
extern COLORS c4; // settings fields; clearing vs2
extern COLORS c5; // tagged node field; clearing w4
extern COLORS c6; // node field tagged absolute

// Border record of w1, w3, w4 and the editor's boxes in w8.
extern BORDER b8;
// Border of the time-slice menu.
extern BORDER b3;

// Output rules of both virtual screens.
extern FORMAT form1;

// Keys: k1 moves and ends every field and the menu; exits ends them (Enter,
// Esc, the Alt keys, Alt-1 to Alt-9, Up, Down, Tab, F1, F2, PgUp, PgDn);
// neutrals are the fields' neutral keys; helpkeys call the fields' help.
extern MENU_KEYS k1;
extern const int exits[25];
extern const int neutrals[2];
extern const int helpkeys[2];

// The time-slice option menu.
extern POPUP popstruct1;
extern MENU_TEXT pop1[4];
extern const int hchars[4];

// The fields, by id: f1 to f20 are the node fields 0 to 19 of the page on
// display, f24 to f35 the settings fields 23 to 34 (ids 20 to 22 are
// unused). af[id] is the address of the variable of the field with that id.
constexpr int FIELD_IDS = 35;
constexpr int NODE_FIELDS = 20;
constexpr int FIRST_SETTING_ID = 23;
constexpr int LAST_SETTING_ID = 34;
extern FIELD *f1, *f2, *f3, *f4, *f5, *f6, *f7, *f8, *f9, *f10, *f11, *f12, *f13, *f14, *f15, *f16,
    *f17, *f18, *f19, *f20, *f21, *f22, *f23, *f24, *f25, *f26, *f27, *f28, *f29, *f30, *f31, *f32,
    *f33, *f34, *f35;
extern FIELD **const af[FIELD_IDS];

// First entry shown: 0 (entries 1 to 20) or 20 (21 to 40); kept between calls.
extern int PAGE;

// Sizes of the windows the screen preparation creates.
constexpr int W1_COLS = 76, W1_ROWS = 23;
constexpr int W8_COLS = 40, W8_ROWS = 10;
