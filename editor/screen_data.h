// The program's screen data: the windows and virtual screens of the node
// list screen, its colour sets, border record and output format. The message
// window w8 lives with the messages (messages/messages.h), which draw into it.
#pragma once

#include "messages/messages.h"
#include "window/format.h"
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

// Output rules of both virtual screens.
extern FORMAT form1;

// First entry shown: 0 (entries 1 to 20) or 20 (21 to 40); kept between calls.
extern int PAGE;

// Sizes of the windows the screen preparation creates.
constexpr int W1_COLS = 76, W1_ROWS = 23;
constexpr int W8_COLS = 40, W8_ROWS = 10;
