// The display as the program found it.
#include "pc/machine/memory.h"
#include "window/video.h"

int get_startup_config_() {
    startup.mode = video_mode(-1); // also displays page screen.active_page, 0 here
    startup.page_size = peekw(0x40, 0x4C);
    startup.page = 0;
    startup.cols = peekw(0x40, 0x4A);
    startup.cursor_top = peekb(0x40, 0x61);
    startup.cursor_bot = peekb(0x40, 0x60);
    return startup.mode;
}
