// The node list's bag marks with a busy MAILOUT (2000 files, most of them
// bags) against an empty one, in the program itself on a board with 40
// entries: a PgDn (a new fill of the page) and a Down (a key that changes
// nothing on the disk). Medians of sessions that take turns; the start-up
// is measured with the whole program (bench_startup).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/board.h"
#include "bench/figures.h"
#include "config/config.h"
#include "editor/editor.h"
#include "editor/screen_data.h"
#include "pc/machine/bios.h"
#include "pc/machine/clock.h"
#include "pc/dos/dos.h"
#include "pc/machine/machine.h"
#include "window/field.h"
#include "window/vscreen.h"
#include "window/window.h"

namespace {

using Clock = std::chrono::steady_clock;

using bench_board::BUSY_FILES;

constexpr int PGDNS = 10, DOWNS = 10;
constexpr uint16_t KEY_PGDN = 0x5100, KEY_DOWN = 0x5000, KEY_ESC = 0x011B;

std::string g_board;

std::vector<Clock::time_point> g_edits;

void on_edit(FIELD *) {
    g_edits.push_back(Clock::now());
    const size_t n = g_edits.size();
    pc_key_push(n <= PGDNS ? KEY_PGDN : n <= PGDNS + DOWNS ? KEY_DOWN : KEY_ESC);
}

double ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

struct Figures {
    std::vector<double> pgdn, down;
};

void session(Figures &f) {
    reset_globals();
    VARS.GTP = g_board + "/GT/";
    readcfg(1);
    PAGE = 0;
    pc_key_clear();
    g_edits.clear();
    cfg_tag(0);
    if (g_edits.size() != PGDNS + DOWNS + 1) {
        std::fprintf(stderr, "bag marks: the editor did not take the keys\n");
        std::exit(1);
    }
    for (size_t i = 1; i < g_edits.size(); ++i)
        (i <= PGDNS ? f.pgdn : f.down).push_back(ms(g_edits[i - 1], g_edits[i]));
    for (WINDOW **pw : {&w1, &w3, &w4, &w5, &w8})
        if (*pw) free_window_memory(pw);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void figure(const char *what, const std::vector<double> &busy, const std::vector<double> &empty) {
    const double b = median(busy), e = median(empty);
    std::printf("bag marks %s with %d files in MAILOUT: %.2f x an empty MAILOUT (goal <= 1.20; "
                "%.3f ms against %.3f ms)\n",
                what, BUSY_FILES, b / e, b, e);
}

} // namespace

int main() {
    FiguresOnly out;
    setenv("RUSHPOLL_NO_TERMINAL", "1", 1);
    char tmpl[] = "/tmp/rushpoll-bags-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string busy_board = std::string(tmpl) + "/busy",
                      empty_board = std::string(tmpl) + "/empty";
    bench_board::make(busy_board, true);
    bench_board::make(empty_board, false);
    // A board busy for a while: its outbound last changed some seconds ago,
    // so that a listing read now holds until the next change.
    std::this_thread::sleep_for(std::chrono::milliseconds(3200));

    pc_machine_init(PcAdapter::vga);
    pc_clock_virtual({2026, 12, 20, 11, 0, 0, 0});
    edit_observer_ = on_edit;
    Figures busy, empty;
    for (int round = 0; round < 15; ++round)
        for (bool b : {true, false}) {
            g_board = b ? busy_board : empty_board;
            dos_putenv("RUSHPOLL_DRIVE_C=" + g_board);
            dos_setdisk(2);
            session(b ? busy : empty);
        }
    edit_observer_ = nullptr;
    std::filesystem::remove_all(tmpl);

    out.show();
    figure("PgDn", busy.pgdn, empty.pgdn);
    figure("Down", busy.down, empty.down);
    out.hide();
    return 0;
}
