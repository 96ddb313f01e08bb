// Fine delays on the BIOS tick count and timer channel 0. The timer is
// programmed as on the PC, but the waiting itself sleeps: the program uses
// no CPU while it waits.
#include <cmath>

#include "pc/machine/bios.h"
#include "pc/machine/clock.h"
#include "pc/machine/memory.h"
#include "window/keyboard.h"

namespace {

constexpr double TICKS_PER_SECOND = 18.206481934; // 1193180 / 65536
constexpr double TIMER_PER_MS = 1193.180;
constexpr double MS_PER_TICK = 1000.0 / TICKS_PER_SECOND;

// Rounded up by hand: std::ceil alone would bring in the shared libm.
long whole_ms(double ms) {
    if (ms < 1.0) return 1;
    const long whole = static_cast<long>(ms);
    return static_cast<double>(whole) < ms ? whole + 1 : whole;
}

uint16_t ticks() {
    pc_bda_refresh();
    return peekw(0x40, 0x6C);
}

// Until the tick count has moved on by `ticks_to_go`. The monotonic clock
// ends the wait too, so that a time of day that stands still or jumps
// cannot hold it.
void wait_ticks(double ticks_to_go) {
    uint16_t start = ticks();
    uint64_t begun = pc_monotonic_ms();
    double limit_ms = (ticks_to_go + 1.0) * MS_PER_TICK;
    for (;;) {
        double passed = static_cast<uint16_t>(ticks() - start);
        if (passed >= ticks_to_go) return;
        if (static_cast<double>(pc_monotonic_ms() - begun) >= limit_ms) return;
        pc_sleep_ms(whole_ms((ticks_to_go - passed) * MS_PER_TICK));
    }
}

uint16_t read_count() {
    outportb(0x43, 0x00); // latch channel 0
    unsigned low = inportb(0x40);
    unsigned high = inportb(0x40);
    return static_cast<uint16_t>(low | (high << 8));
}

} // namespace

void ms_delay(double seconds) {
    if (!std::isfinite(seconds)) seconds = 0;
    double n = seconds * TICKS_PER_SECOND;
    // The count channel 0, restarted at 65536, reaches after the fraction of
    // a tick (65536 or more for no wait at all).
    double f = 65536.0 - 65536.0 * (n - std::trunc(n));
    if (n > 1) wait_ticks(n - 1);

    outportb(0x43, 0x34); // rate generator, divisor 65536
    outportb(0x40, 0);
    outportb(0x40, 0);
    uint64_t begun = pc_monotonic_ms();
    double wait_ms = (65536.0 - f) / TIMER_PER_MS;
    for (;;) {
        uint16_t count = read_count();
        if (count <= f) break;
        // A host sleep may overshoot a whole timer period and let the count
        // wrap, so the time passed ends the wait as well.
        if (static_cast<double>(pc_monotonic_ms() - begun) >= wait_ms) break;
        pc_sleep_ms(whole_ms((count - f) / TIMER_PER_MS));
    }
    outportb(0x43, 0x36); // back to the BIOS's square wave
    outportb(0x40, 0);
    outportb(0x40, 0);
}
