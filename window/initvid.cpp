// The display description and its set-up.
#include "pc/machine/memory.h"
#include "window/video.h"

// Fills the shared screen and video records from the adapter flags, the start-up state and the
// BIOS data area, before the palette and colours are set up.
VIDEO video;
SCREEN screen;
STARTUP startup;
int SNOW;
int BIOS;

int init_video() {
    get_video_adapter();
    video.startup_mode = get_startup_config_();
    screen.page_size = mda.active || hga.active || cga.active ? 4096 : peekw(0x40, 0x4C);
    screen.cols = peekw(0x40, 0x4A);
    // Whole division drops the page's spare bytes: 4096 / (2 * 80) gives 25 rows.
    if (startup.cols > 0) screen.rows = screen.page_size / (2 * startup.cols);
    video.write_addr = video.base;
    video.display_addr = video.base != nullptr ? video.base + peekw(0x40, 0x4E) : nullptr;
    video.enabled = 1;
    video.blinking = 1;
    video.cursor_shape = get_cursor_size();
    video.mono = startup.mode == 7 || startup.mode == 15;
    video.char_height = get_char_ht();
    if (ega.present || vga.present) init_palette();
    init_colors();
    return video.startup_mode;
}
