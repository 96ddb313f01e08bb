// Colour names: on a monochrome display every dark colour is black and
// every light one white, so that screens keep their contrast.
#include "window/video.h"

unsigned char black, blue, green, cyan, red, magenta, brown, white, grey, lblue, lgreen, lcyan,
    lred, lmagenta, yellow, lwhite, bright, blink;

void init_colors() {
    unsigned char *dark[] = {&blue, &green, &cyan, &red, &magenta, &brown};
    unsigned char *light[] = {&white, &grey, &lblue, &lgreen, &lcyan, &lred, &lmagenta, &yellow};
    black = 0;
    for (int i = 0; i < 6; ++i)
        *dark[i] = video.mono ? 0 : static_cast<unsigned char>(i + 1);
    for (int i = 0; i < 8; ++i)
        *light[i] = video.mono ? 7 : static_cast<unsigned char>(i + 7);
    lwhite = 15;
    bright = 8;
    blink = 0x80;
}
