// Key sets: lists of key codes ended by 0.
#include "window/keyboard.h"

int isinset_(const int *keyset, int key) {
    for (; *keyset != 0; ++keyset)
        if (*keyset == key) return 1;
    return 0;
}
