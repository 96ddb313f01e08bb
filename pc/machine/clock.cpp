// The program's one clock. The wall clock is read afresh at every call (a
// faked time of day may move under us); waits sleep on the monotonic clock.
#include "pc/machine/clock.h"
#include "pc/machine/host.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <poll.h>

namespace {

struct VirtualClock {
    bool on = false;
    int64_t start_ms = 0; // the start as milliseconds of the civil calendar
    int64_t moved_ms = 0;
    int64_t stepped_ms = 0; // steps of the wall clock alone
    uint64_t mono_base = 0;
};
VirtualClock g_virtual;

struct RunClock {
    bool on = false;
    int64_t day_ms = 0; // the time of day at the start
    int64_t wall0 = 0, last_wall = 0;
    int64_t taken_out = 0; // backward steps of the wall clock seen so far
    uint64_t mono0 = 0;
};
RunClock g_run;

uint64_t real_monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t real_monotonic_ms() {
    return real_monotonic_ns() / 1000000u;
}

int64_t civil_ms(const PcDateTime &t) {
    using namespace std::chrono;
    year_month_day ymd{year{t.year}, month{static_cast<unsigned>(t.month)},
                       day{static_cast<unsigned>(t.day)}};
    auto tp = sys_days{ymd} + hours{t.hour} + minutes{t.minute} + seconds{t.second} +
              milliseconds{t.hundredths * 10};
    return duration_cast<milliseconds>(tp.time_since_epoch()).count();
}

PcDateTime from_civil_ms(int64_t ms) {
    using namespace std::chrono;
    sys_time<milliseconds> tp{milliseconds{ms}};
    auto dp = floor<days>(tp);
    year_month_day ymd{dp};
    hh_mm_ss hms{tp - dp};
    PcDateTime t{};
    t.year = static_cast<int>(ymd.year());
    t.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    t.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    t.hour = static_cast<int>(hms.hours().count());
    t.minute = static_cast<int>(hms.minutes().count());
    t.second = static_cast<int>(hms.seconds().count());
    t.hundredths = static_cast<int>(hms.subseconds().count() / 10);
    return t;
}

// The wall clock in milliseconds since 1970 (UTC: daylight saving time
// changes nothing here).
int64_t wall_ms() {
    if (g_virtual.on) return g_virtual.start_ms + g_virtual.moved_ms + g_virtual.stepped_ms;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace

PcDateTime pc_now() {
    if (g_virtual.on) return from_civil_ms(wall_ms());
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    time_t secs = ts.tv_sec;
    // Every BIOS call reads the clock: the broken-down time is worked out
    // once a second.
    static time_t last_secs = -1;
    static tm last_local{};
    if (secs != last_secs) {
        localtime_r(&secs, &last_local);
        last_secs = secs;
    }
    const tm local = last_local;
    PcDateTime t{};
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec > 59 ? 59 : local.tm_sec;
    t.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
    return t;
}

uint64_t pc_monotonic_ms() {
    if (g_virtual.on) return g_virtual.mono_base + static_cast<uint64_t>(g_virtual.moved_ms);
    return real_monotonic_ms();
}

void pc_sleep_ms(long ms) {
    pc_host_sync_at_delay(ms);
    pc_wait_checks_run();
    if (ms <= 0) return;
    if (g_virtual.on) {
        g_virtual.moved_ms += ms;
        return;
    }
    // A signal cuts the wait short, and the host's wake descriptor does when
    // the display must be drawn anew (a resize): it is drawn at once and the
    // wait goes on until the time has passed.
    const uint64_t until = real_monotonic_ns() + static_cast<uint64_t>(ms) * 1000000u;
    for (uint64_t now = real_monotonic_ns(); now < until; now = real_monotonic_ns()) {
        uint64_t left = until - now;
        timespec req{static_cast<time_t>(left / 1000000000u),
                     static_cast<long>(left % 1000000000u)};
        pollfd pf{pc_host_wake_fd(), POLLIN, 0};
        if (pf.fd < 0) {
            nanosleep(&req, nullptr);
        } else if (ppoll(&pf, 1, &req, nullptr) > 0 && (pf.revents & POLLIN)) {
            pc_host_sync();
        }
        pc_wait_checks_run(); // an ending signal cut the wait short
    }
}

void pc_run_clock_start(int64_t ms_of_day) {
    g_run.on = true;
    g_run.day_ms = ms_of_day;
    g_run.wall0 = g_run.last_wall = wall_ms();
    g_run.taken_out = 0;
    g_run.mono0 = pc_monotonic_ms();
}

int64_t pc_run_clock_ms() {
    if (!g_run.on) {
        const PcDateTime t = pc_now();
        return ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000 + t.hundredths * 10;
    }
    const int64_t wall = wall_ms();
    if (wall < g_run.last_wall) g_run.taken_out += g_run.last_wall - wall;
    g_run.last_wall = wall;
    const int64_t by_wall = wall + g_run.taken_out - g_run.wall0;
    const int64_t by_mono = static_cast<int64_t>(pc_monotonic_ms() - g_run.mono0);
    return g_run.day_ms + std::max(by_wall, by_mono);
}

bool pc_run_clock_on() {
    return g_run.on;
}

void pc_clock_virtual(const PcDateTime &start) {
    g_virtual.on = true;
    g_virtual.start_ms = civil_ms(start);
    g_virtual.moved_ms = 0;
    g_virtual.stepped_ms = 0;
    g_virtual.mono_base = real_monotonic_ms();
    g_run.on = false;
}

void pc_clock_step_ms(long ms) {
    if (g_virtual.on) g_virtual.stepped_ms += ms;
}

void pc_clock_advance_ms(long ms) {
    if (g_virtual.on && ms > 0) g_virtual.moved_ms += ms;
}

void pc_clock_real() {
    g_virtual.on = false;
    g_run.on = false;
}
