// Creating windows: the record, its image and its id in the window chain.
#include <cstddef>
#include <new>

#include "window/video.h"
#include "window/window.h"
#include "window/window_internal.h"

// Indexed by id; slot 0 is never given out, since the search starts at 1.
WINDOW *w_chain[255];
WINDOW *W0;

int create_window(WINDOW **pw, int width, int height) {
    auto *w = new (std::nothrow) WINDOW{};
    if (w == nullptr) {
        *pw = nullptr;
        return -1;
    }
    uint16_t *image = nullptr;
    // A negative size leaves the image null and ends in -2. A size of 0 still allocates one cell,
    // so ptr is never null in a window that was made.
    if (width >= 0 && height >= 0) {
        auto cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        image = new (std::nothrow) uint16_t[cells == 0 ? 1 : cells]();
    }
    if (image == nullptr) {
        delete w;
        *pw = nullptr;
        return -2;
    }
    w->ptr = image;
    w->width = static_cast<unsigned>(width);
    w->height = static_cast<unsigned>(height);
    w->p_wbuf = w->ptr;
    w->bw = w->width;
    w->bh = w->height;
    w->inc = 0;
    w->priority = 0;
    *pw = w;
    // Windows follow the write page once any exist.
    write_page_hook_ = set_page_priorities_;

    int id = 1;
    while (id <= W_MAX_ID && w_chain[id] != nullptr)
        ++id;
    // By now *pw holds the window, so this refusal, unlike the other two, leaves it to the caller
    // to free.
    if (id > W_MAX_ID) return -3;
    w_chain[id] = w;
    w->id = id;
    w->p_colors = nullptr;
    w->p_border = nullptr;
    w->p_shadow = nullptr;
    w->p_format = nullptr;
    return id;
}
