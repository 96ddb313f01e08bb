// CPU used per second of a message 5 count-down (ten real seconds, no
// terminal): the waits must sleep, not spin.
#include <chrono>
#include <cstdio>
#include <ctime>

#include "config/config.h"
#include "editor/editor.h"
#include "messages/messages.h"
#include "pc/bios.h"

int main() {
    pc_machine_init(PcAdapter::vga);
    cfg_tag(2);
    VARS.PRIORITY = '1';
    const auto wall0 = std::chrono::steady_clock::now();
    const std::clock_t cpu0 = std::clock();
    info_window(5);
    const double cpu = static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    std::printf("count-down: %.2f s of waiting, %.4f s of CPU: %.5f CPU seconds per second "
                "(1.0 would be a spinning wait)\n",
                wall, cpu, cpu / wall);
    return 0;
}
