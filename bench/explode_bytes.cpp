// Bytes sent to the terminal while a window opens with each effect, against
// the bytes of the screen cells that changed (two per cell in video memory).
// The pause between steps brings the terminal up to date as the face does:
// at most one frame per frame interval while the pauses are short, and the
// last state at the wait that follows.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pc/machine/bios.h"
#include "pc/face/face.h"
#include "pc/machine/memory.h"
#include "pc/face/term_writer.h"
#include "window/video.h"
#include "window/vscreen.h"
#include "window/window.h"

namespace {

TermShown shown;
WriterCaps caps;
std::vector<uint8_t> before;
long sent = 0, changed = 0, frames = 0;

FrameView view() {
    FrameView v{};
    v.page = video.display_addr;
    v.cols = screen.cols;
    v.rows = screen.rows;
    v.blinking = true;
    return v;
}

double clock_s = 0, frame_s = -1; // the pauses' time, the last frame's

void frame(double pause_s) {
    clock_s += pause_s;
    const double interval_s = face_frame_interval_ms / 1000.0;
    if (pause_s > 0 && pause_s < interval_s && clock_s - frame_s < interval_s) return;
    frame_s = clock_s;
    std::string out;
    writer_frame(shown, caps, view(), out);
    const std::size_t bytes = static_cast<std::size_t>(screen.cols) * screen.rows * 2;
    for (std::size_t i = 0; i < bytes; i += 2)
        if (std::memcmp(&before[i], video.display_addr + i, 2) != 0) ++changed;
    std::memcpy(before.data(), video.display_addr, bytes);
    sent += static_cast<long>(out.size());
    ++frames;
}

} // namespace

int main() {
    pc_machine_init(PcAdapter::vga);
    init_video();
    caps.colors16 = true;
    const std::size_t bytes = static_cast<std::size_t>(screen.cols) * screen.rows * 2;
    before.assign(bytes, 0);
    wl::pause = frame;

    const char *names[] = {"centre",       "top-left",    "top-right",  "bottom-left",
                           "bottom-right", "centre line", "wipe right", "wipe left"};
    long all_sent = 0, all_changed = 0;
    for (int effect = 0; effect <= 7; ++effect) {
        // A busy background, saved, and sent once before the window opens.
        for (int r = 0; r < screen.rows; ++r)
            for (int c = 0; c < screen.cols; ++c)
                put_cell(video.write_addr + 2 * (r * screen.cols + c),
                         static_cast<uint16_t>(((c + r) % 7 + 1) << 8 | ('a' + (c * 3 + r) % 26)));
        preserve_screen(80, 25);
        writer_reset(shown);
        frame(0);
        sent = changed = frames = 0;
        frame_s = -1; // the key that opens the window came long after that frame

        WINDOW *w = nullptr;
        if (create_window(&w, 40, 10) <= 0) return 1;
        COLORS colors{14, 1, 0, 0, 0, 0, 0};
        BORDER border{15, 4, 'D', 'D'};
        border_window(w, &border, -1, -1, -1, -1);
        clear_window(w, &colors, -1, -1, -1);
        w_prints(w, -1, 4, 14, 1, "Calling 123/456");
        explode_window(w, -1, -1, effect == 0 ? -1 : effect, 0.01, 1);
        frame(0);
        std::printf("explode %s: %.2f bytes sent per byte of changed cells (goal: informational; "
                    "%ld frames, %ld bytes for %ld cells, 10 ms steps)\n",
                    names[effect],
                    changed ? static_cast<double>(sent) / static_cast<double>(changed * 2) : 0.0,
                    frames, sent, changed);
        all_sent += sent;
        all_changed += changed;
        hide_window(w);
        free_window_memory(&w);
    }
    std::printf("explode, all effects: %.2f bytes sent per byte of changed cells (goal: "
                "informational; the bytes are counted exactly, so one run is the median)\n",
                static_cast<double>(all_sent) / static_cast<double>(all_changed * 2));
    return 0;
}
