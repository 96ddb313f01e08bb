// The node list's bag marks with a busy MAILOUT (2000 files, most of them
// bags) against an empty one, in the program itself on a board with 40
// entries: the editor's start-up to its first edit, a PgDn (a new fill of
// the page) and a Down (a key that changes nothing on the disk). Medians of
// sessions that take turns.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/figures.h"
#include "config/config.h"
#include "editor/editor.h"
#include "editor/screen_data.h"
#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "window/field.h"
#include "window/vscreen.h"
#include "window/window.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int BUSY_FILES = 2000;
constexpr int PGDNS = 10, DOWNS = 10;
constexpr uint16_t KEY_PGDN = 0x5100, KEY_DOWN = 0x5000, KEY_ESC = 0x011B;

std::string g_board;

// Node k of the list: net 1kk, node 2kk.
void list_node(int k, char *net, char *node) {
    std::snprintf(net, 4, "1%02d", k);
    std::snprintf(node, 4, "2%02d", k);
}

void write_bag(const std::string &name) {
    std::ofstream(g_board + "/MAILOUT/" + name, std::ios::binary) << "bag\r\n";
}

// Every other listed node has a bag (a G0 or a B0 one, upper or lower case);
// the rest of the files are bags for nodes not in the list and the other
// things a busy outbound holds.
void fill_mailout() {
    int n = 0;
    for (int k = 0; k < 40; k += 2, ++n) {
        char net[4], node[4], name[16];
        list_node(k, net, node);
        std::snprintf(name, sizeof name, "%s%03d%s.%s", k % 4 ? "b0" : "G0", k, node, net);
        write_bag(name);
    }
    for (int i = 0; n < BUSY_FILES; ++i, ++n) {
        char name[24];
        if (i % 10 == 9)
            std::snprintf(name, sizeof name, "%08X.PKT", i);
        else
            std::snprintf(name, sizeof name, "%s%03d%03d.%03d", i % 3 ? "G0" : "B0", i % 1000,
                          500 + i % 499, 600 + i % 397);
        write_bag(name);
    }
}

void make_board(bool busy) {
    fs::remove_all(g_board);
    fs::create_directories(g_board + "/GT/KORVALE");
    fs::create_directories(g_board + "/MAILOUT");
    fs::create_directories(g_board + "/MAILIN");
    for (const char *prog : {"MDRIVER.COM", "MDIST.COM", "G_UNPAK.BAT", "ROUTING.BBS"})
        fs::copy_file(std::string(RP_SOURCE_DIR) + "/demo/GT/" + prog, g_board + "/GT/" + prog);
    if (busy) fill_mailout();
}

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
    std::vector<double> startup, pgdn, down;
};

void session(Figures &f) {
    reset_globals();
    VARS.GTP = g_board + "/GT/";
    for (int k = 0; k < 40; ++k) {
        char net[4], node[4];
        list_node(k, net, node);
        NODE_ENTRY &e = CONFIG.NODE[k];
        std::memcpy(e.net, net, 3);
        std::memcpy(e.node, node, 3);
        std::memcpy(e.modifiers, "/M           ", 13);
        e.priority = static_cast<char>('1' + k % 3);
    }
    PAGE = 0;
    pc_key_clear();
    g_edits.clear();
    const Clock::time_point t0 = Clock::now();
    cfg_tag(0);
    if (g_edits.size() != PGDNS + DOWNS + 1) {
        std::fprintf(stderr, "bag marks: the editor did not take the keys\n");
        std::exit(1);
    }
    f.startup.push_back(ms(t0, g_edits[0]));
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
    g_board = busy_board;
    make_board(true);
    g_board = empty_board;
    make_board(false);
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
    fs::remove_all(tmpl);

    out.show();
    figure("start-up", busy.startup, empty.startup);
    figure("PgDn", busy.pgdn, empty.pgdn);
    figure("Down", busy.down, empty.down);
    out.hide();
    return 0;
}
