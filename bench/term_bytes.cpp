// Bytes sent to the terminal for a screen change against the bytes of the
// cells that changed (two per cell in video memory): a one-cell change, and
// a 40 x 10 message box stored straight into video memory, each sent as one
// frame by the terminal writer with xterm's capabilities. (The box opening
// with its animation is measured by explode_bytes.)
#include "pc/bios.h"
#include "pc/memory.h"
#include "pc/term_writer.h"
#include "pc/terminfo.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

TermShown shown;
WriterCaps caps;
std::vector<uint8_t> before;

FrameView view() {
    const PcDisplay d = pc_display();
    return FrameView{d.cells,          d.cols,       d.rows,       d.mono,         d.blink,
                     d.cursor_visible, d.cursor_col, d.cursor_row, d.cursor_start, d.cursor_end};
}

// One frame: bytes sent and cells changed since the last frame.
void frame(const char *what) {
    const FrameView v = view();
    const size_t bytes = static_cast<size_t>(v.cols * v.rows * 2);
    long changed = 0;
    for (size_t i = 0; i < bytes; i += 2)
        if (std::memcmp(&before[i], v.page + i, 2) != 0) ++changed;
    std::memcpy(before.data(), v.page, bytes);
    std::string out;
    writer_frame(shown, caps, v, out);
    if (what)
        std::printf("%-28s %5zu bytes sent for %4ld changed cells (%5ld bytes): %.2f\n", what,
                    out.size(), changed, changed * 2,
                    changed ? static_cast<double>(out.size()) / static_cast<double>(changed * 2)
                            : 0.0);
}

void store(int col, int row, uint16_t cell) {
    pokew(0xB800, static_cast<uint16_t>(2 * (row * 80 + col)), cell);
}

} // namespace

int main() {
    pc_machine_init(PcAdapter::vga);
    const TermCaps tc = term_caps_load("xterm-256color");
    caps.colors16 = tc.colors >= 16;
    caps.cursor_hide = tc.cursor_hide;
    caps.cursor_show = tc.cursor_show;
    caps.shape_underline = tc.shape_underline;
    caps.shape_block = tc.shape_block;
    const PcDisplay d = pc_display();
    before.assign(static_cast<size_t>(d.cols * d.rows * 2), 0);

    // A busy background, sent once.
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
            store(c, r, static_cast<uint16_t>(((c + r) % 7 + 1) << 8 | ('a' + (c * 3 + r) % 26)));
    frame(nullptr);

    store(40, 12, 0x4F2A);
    frame("one-cell change");

    // The message box: double border lwhite on red, text lines yellow on red.
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 40; ++c) {
            uint8_t ch = ' ';
            if (r == 0 || r == 9) ch = 0xCD;
            if (c == 0 || c == 39) ch = 0xBA;
            if (r == 0 && c == 0) ch = 0xC9;
            if (r == 0 && c == 39) ch = 0xBB;
            if (r == 9 && c == 0) ch = 0xC8;
            if (r == 9 && c == 39) ch = 0xBC;
            store(20 + c, 6 + r, static_cast<uint16_t>(0x4F00 | ch));
        }
    const char *line = "Preparing To Call Priority";
    for (int i = 0; line[i]; ++i)
        store(27 + i, 9, static_cast<uint16_t>(0x4E00 | static_cast<uint8_t>(line[i])));
    frame("40 x 10 box (direct stores)");
    return 0;
}
