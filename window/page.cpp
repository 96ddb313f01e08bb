// The displayed page and the page output goes to.
#include "pc/machine/bios.h"
#include "window/video.h"

void (*write_page_hook_)(int page);

void set_active_page(int page) {
    REGS r{};
    r.h.ah = 0x05;
    r.h.al = static_cast<uint8_t>(page);
    int86(0x10, &r, &r);
    screen.active_page = page;
    if (video.base != nullptr) video.display_addr = video.base + page * screen.page_size;
}

void set_write_page(int page) {
    if (video.base != nullptr) video.write_addr = video.base + page * screen.page_size;
    screen.write_page = page;
    // Windows take the priorities they hold on that page.
    if (write_page_hook_ != nullptr) write_page_hook_(page);
}
