// Line-drawing box sets of code page 437, chosen by "S" and "D" selectors.
#include <cctype>

#include "window/window.h"

enum { SET_SINGLE, SET_DOUBLE, SET_SH_DV, SET_DH_SV, SET_CUSTOM };

// Top-left, horizontal, top-right, vertical, bottom-right, bottom-left.
static unsigned char box_sets[5][6];

const unsigned char *select_boxchar_(int hch, int vch) {
    static const unsigned char fixed[4][6] = {
        {0xDA, 0xC4, 0xBF, 0xB3, 0xD9, 0xC0},
        {0xC9, 0xCD, 0xBB, 0xBA, 0xBC, 0xC8},
        {0xD6, 0xC4, 0xB7, 0xBA, 0xBD, 0xD3},
        {0xD5, 0xCD, 0xB8, 0xB3, 0xBE, 0xD4},
    };
    for (int s = 0; s < 4; ++s)
        for (int i = 0; i < 6; ++i)
            box_sets[s][i] = fixed[s][i];
    auto h = static_cast<unsigned char>(hch), v = static_cast<unsigned char>(vch);
    for (int i = 0; i < 6; ++i)
        box_sets[SET_CUSTOM][i] = h;
    box_sets[SET_CUSTOM][3] = v;

    int hs = std::toupper(h), vs = std::toupper(v);
    if (hs == 'D') {
        // A vertical selector other than "S" or "D" draws all double lines.
        return box_sets[vs == 'S' ? SET_DH_SV : SET_DOUBLE];
    }
    if (hs == 'S') return box_sets[vs == 'D' ? SET_SH_DV : SET_SINGLE];
    return box_sets[SET_CUSTOM];
}
