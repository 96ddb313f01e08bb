// Saving the screen into the background window, so that hiding any window
// gives back what lay beneath it.
#include "window/video.h"
#include "window/vscreen.h"

int preserve_screen(int columns, int rows) {
    if (W0 != nullptr) free_window_memory(&W0);
    int id = create_window(&W0, columns, rows);
    if (id <= 0) return id;
    if (SNOW == 1) video_off();
    const uint8_t *p = video.write_addr;
    long cells = static_cast<long>(columns) * rows;
    for (long i = 0; i < cells; ++i, p += 2)
        W0->ptr[i] = static_cast<uint16_t>(p[0] | (p[1] << 8));
    if (SNOW == 1) video_on();
    display_window(W0, 0, 0, W_BACKGROUND);
    return id;
}
