// CPU used per second of a message 5 count-down (ten real seconds, no
// terminal), against a spinning wait (one CPU second per second): the waits
// must sleep. Each second of the count-down (one beep each) is a sample.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include "bench/figures.h"
#include "config/config.h"
#include "editor/editor.h"
#include "messages/messages.h"
#include "pc/machine/bios.h"

namespace {

std::vector<double> g_per_second;
double g_cpu_at = 0, g_wall_at = 0;

double cpu_now() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}
double wall_now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void on_beep(unsigned, unsigned) {
    const double cpu = cpu_now(), wall = wall_now();
    if (g_wall_at > 0) g_per_second.push_back((cpu - g_cpu_at) / (wall - g_wall_at));
    g_cpu_at = cpu;
    g_wall_at = wall;
}

} // namespace

int main() {
    FiguresOnly out;
    pc_machine_init(PcAdapter::vga);
    cfg_tag(2);
    VARS.PRIORITY = '1';
    info_tone_observer_ = on_beep;
    info_window(5);
    std::sort(g_per_second.begin(), g_per_second.end());
    if (g_per_second.size() < 5) return 1;
    const double median = g_per_second[g_per_second.size() / 2];
    out.show();
    std::printf("count-down CPU: %.5f CPU s per second waited, %.4fx a spinning wait (goal <= "
                "0.01x; median of %zu seconds)\n",
                median, median / 1.0, g_per_second.size());
    out.hide();
    return 0;
}
