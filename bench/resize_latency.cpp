// How long a resize during a count-down's wait takes to reach the terminal,
// against the goal of 100 ms: the terminal (a pseudo-terminal) changes size
// ten times during one long wait of the clock; each time the time from the
// signal to the first byte of the new picture is a sample.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "pc/face/face.h"
#include "pc/machine/bios.h"
#include "pc/machine/clock.h"
#include "pc/machine/memory.h"

namespace {

constexpr int rounds = 10;
constexpr double goal_ms = 100;

double now_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void drain(int fd, int wait_ms) {
    char buf[8192];
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, wait_ms) > 0 && read(fd, buf, sizeof buf) > 0)
        wait_ms = 0;
}

} // namespace

int main() {
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        std::perror("openpty");
        return 1;
    }
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ioctl(master, TIOCSWINSZ, &ws);
    pc_machine_init(PcAdapter::vga);
    face_init_on(dup(slave), "xterm-256color");
    for (int i = 0; i < 80 * 25; ++i)
        put_cell(MK_FP(0xB800, static_cast<uint16_t>(2 * i)), 0x1F00 | ('A' + i % 26));
    face_open();
    face_sync();
    drain(master, 50);

    std::vector<double> samples;
    std::thread terminal([&] {
        for (int r = 0; r < rounds; ++r) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            drain(master, 0);
            ws.ws_col = r % 2 == 0 ? 100 : 80;
            ws.ws_row = r % 2 == 0 ? 30 : 25;
            ioctl(master, TIOCSWINSZ, &ws);
            const double sent = now_ms();
            kill(getpid(), SIGWINCH);
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 5000) > 0) samples.push_back(now_ms() - sent);
            drain(master, 20);
        }
    });
    pc_sleep_ms(rounds * 250 + 500);
    terminal.join();
    face_close();
    drain(master, 50);

    if (samples.empty()) {
        std::printf("resize latency: no redraw seen during the wait (goal %.0f ms)\n", goal_ms);
        return 1;
    }
    std::sort(samples.begin(), samples.end());
    std::printf("resize latency in a wait: median %.2f ms, worst %.2f ms of %zu (goal %.0f ms)\n",
                samples[samples.size() / 2], samples.back(), samples.size(), goal_ms);
    return 0;
}
