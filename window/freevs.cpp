// Releasing a virtual screen and detaching it from its window.
#include <cstdlib>

#include "window/vscreen.h"

void free_virtual_screen_memory(VSCREEN **pvs) {
    VSCREEN *vs = *pvs;
    if (vs == nullptr) return;
    if (vs->id > 0 && vs->id <= W_MAX_ID && vs_chain[vs->id] == vs) vs_chain[vs->id] = nullptr;
    delete[] vs->p_buf;
    if (vs->p_win != nullptr && vs->p_win->p_vs == vs) vs->p_win->p_vs = nullptr;
    std::free(vs->fname);
    delete vs;
    *pvs = nullptr;
}
