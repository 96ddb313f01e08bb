/*
 * Gives the editor's code one shared set of screen objects. The window, virtual screen and field
 * pointers start null and must be created before use; for the settings form that means w3, then
 * vs2, then its fields. The colour sets are writable, and the settings code changes c4 in place.
 */
#include "editor/screen_data.h"

WINDOW *w1 = nullptr;
WINDOW *w3 = nullptr;
WINDOW *w4 = nullptr;
WINDOW *w5 = nullptr;
VSCREEN *vs1 = nullptr;
VSCREEN *vs2 = nullptr;

COLORS c2 = {0, 0, 0, 0, 0, 0, 0};
COLORS c3 = {15, 3, 15, 15, 3, 12, 0};
COLORS c4 = {15, 6, 0, 0, 0, 0, 0};
COLORS c5 = {15, 5, 0, 0, 0, 0, 0};
COLORS c6 = {15, 6, 0, 0, 0, 0, 0};

BORDER b8 = {0, 0, 0, 0};

namespace {

// Control codes 0 to 19 are shown as their glyphs; 20 to 31 and 127 dropped.
constexpr FORMAT make_form1() {
    FORMAT f{0, 4, EOL_LF_NEWLINE, BSPACE_ERASE, 3, {}};
    for (int i = 0; i < 20; ++i)
        f.cntrls[i] = 1;
    return f;
}

} // namespace

FORMAT form1 = make_form1();

int PAGE = 0;

FIELD *f1, *f2, *f3, *f4, *f5, *f6, *f7, *f8, *f9, *f10, *f11, *f12, *f13, *f14, *f15, *f16, *f17,
    *f18, *f19, *f20, *f21, *f22, *f23, *f24, *f25, *f26, *f27, *f28, *f29, *f30, *f31, *f32, *f33,
    *f34, *f35;

// The table is const but the pointers it leads to are not, so create_field(af[23], ...) fills f24.
FIELD **const af[FIELD_IDS] = {&f1,  &f2,  &f3,  &f4,  &f5,  &f6,  &f7,  &f8,  &f9,
                               &f10, &f11, &f12, &f13, &f14, &f15, &f16, &f17, &f18,
                               &f19, &f20, &f21, &f22, &f23, &f24, &f25, &f26, &f27,
                               &f28, &f29, &f30, &f31, &f32, &f33, &f34, &f35};
