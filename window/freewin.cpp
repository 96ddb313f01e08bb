// Releasing a window: it is hidden first, and nothing keeps pointing to it.
#include <cstdlib>

#include "window/vscreen.h"
#include "window/window.h"

void free_window_memory(WINDOW **pw) {
    WINDOW *w = *pw;
    if (w == nullptr) return;
    if (w->priority != 0 && w_priority[W_BACKGROUND] != w) hide_window(w);
    if (w->id > 0 && w->id <= W_MAX_ID && w_chain[w->id] == w) w_chain[w->id] = nullptr;
    // A background window leaves the stack without a redraw (a new one is
    // displayed straight away); its entries must not dangle meanwhile.
    for (auto &slot : w_priority)
        if (slot == w) slot = nullptr;
    if (W0 == w) W0 = nullptr;
    delete[] w->ptr;
    if (w->p_vs != nullptr) {
        w->p_vs->p_win = nullptr;
        w->p_vs = nullptr;
    }
    std::free(w->fname);
    delete w;
    *pw = nullptr;
}
