// A terminal that hangs up under the editor: the editor ends (exit code 6)
// instead of taking every further read for Enter.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

#include "config/config.h"
#include "editor/editor.h"
#include "pc/face/face.h"
#include "pc/machine/bios.h"

namespace {

// `before` runs once the machine is set up, before the editor starts.
[[noreturn]] void edit_until_hang_up(void (*before)() = nullptr) {
    pc_machine_init(PcAdapter::vga);
    reset_globals();
    if (before) before();
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) std::_Exit(2);
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ioctl(master, TIOCSWINSZ, &ws);
    fcntl(master, F_SETFL, O_NONBLOCK);
    face_init_on(dup(slave), "xterm-256color");
    close(slave);
    // The other end reads the screen for a while, then hangs up.
    std::thread([master] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        char buf[4096];
        while (std::chrono::steady_clock::now() < until) {
            if (read(master, buf, sizeof buf) <= 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        close(master);
        // An editor still running by then spins on Enter; 30 s only turns
        // that into a failure, however busy the machine.
        std::this_thread::sleep_for(std::chrono::seconds(30));
        std::_Exit(4);
    }).detach();
    cfg_tag(0);
    std::_Exit(3); // the editor must not come back
}

TEST(LostTerminal, EditorEndsWithSix) {
    EXPECT_EXIT(edit_until_hang_up(), ::testing::ExitedWithCode(6),
                "Rushpoll lost its terminal; the editor ended without saving");
}

// The hang-up comes while the question before a run waits for its answer:
// no run follows the sysop's silence.
TEST(LostTerminal, QuestionBeforeARunEndsWithSix) {
    EXPECT_EXIT(edit_until_hang_up([] {
                    std::memcpy(CONFIG.NODE[0].net, "123456", 6);
                    pc_key_push(0x1C0D); // tag the node
                    pc_key_push(0x011B); // Esc: the question
                }),
                ::testing::ExitedWithCode(6),
                "Rushpoll lost its terminal; the editor ended without saving");
}

} // namespace
