// A resize during a wait of the clock is drawn at once, and the wait still
// lasts its whole time.
#include "pc/face/face.h"
#include "pc/machine/bios.h"
#include "pc/machine/clock.h"
#include "tests/pc/face/video_text.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace {

void set_size(int fd, int cols, int rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ioctl(fd, TIOCSWINSZ, &ws);
}

} // namespace

TEST(ResizeInAWait, IsDrawnBeforeTheWaitEnds) {
    pc_machine_init(PcAdapter::vga);
    pc_clock_real();
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    set_size(master, 80, 25);
    face_init_on(dup(slave), "xterm-256color");
    poke_text(2, 1, 0x1E, "Calling in 10 seconds");
    face_open();
    face_sync();

    std::atomic<bool> wait_over{false};
    bool drawn_in_wait = false;
    std::string out;
    std::thread terminal([&] {
        // Well inside the wait: the terminal shrinks, then the face must
        // show its notice while the wait still runs.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        set_size(master, 40, 10);
        kill(getpid(), SIGWINCH);
        for (;;) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                char buf[4096];
                const ssize_t n = read(master, buf, sizeof buf);
                if (n > 0) out.append(buf, static_cast<size_t>(n));
            }
            if (out.find("too small: 40 x 10") != std::string::npos) {
                drawn_in_wait = !wait_over;
                return;
            }
            if (wait_over) return;
        }
    });
    const uint64_t start = pc_monotonic_ms();
    pc_sleep_ms(1200);
    const uint64_t waited = pc_monotonic_ms() - start;
    wait_over = true;
    terminal.join();
    face_close();
    close(master);
    close(slave);
    EXPECT_TRUE(drawn_in_wait) << "the new size was drawn only after the wait";
    EXPECT_GE(waited, 1200u) << "the resize cut the wait short";
}
