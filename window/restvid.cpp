// Back to the display the program found.
#include "window/video.h"

void restore_video() {
    set_active_page(startup.page);
    video_mode(startup.mode); // clears the screen and homes the cursor
    set_absolute_cursor_size(startup.cursor_top, startup.cursor_bot, 0);
}
