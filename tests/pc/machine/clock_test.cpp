// The program's clock: wall clock and monotonic clock, the virtual clock of
// the tests, waits that sleep.
#include "pc/dos/dos.h"
#include "pc/machine/clock.h"
#include "pc/machine/host.h"
#include "support/test_support.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

class Clock : public ::testing::Test {
  protected:
    ~Clock() override { pc_clock_real(); }
};

bool same(const PcDateTime &a, const PcDateTime &b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second && a.hundredths == b.hundredths;
}

std::string show(const PcDateTime &t) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second, t.hundredths);
    return buf;
}

} // namespace

namespace {
// A host whose display must be drawn anew when its pipe has a byte.
int g_wake[2] = {-1, -1};
int g_syncs = 0, g_delay_syncs = 0;
void wake_sync() {
    char c;
    while (read(g_wake[0], &c, 1) > 0) {
    }
    ++g_syncs;
}
void delay_sync(long) {
    ++g_delay_syncs;
}
int wake_fd() {
    return g_wake[0];
}
const PcHost waking_host = {wake_sync, delay_sync, nullptr, nullptr, wake_fd};

// The waking host installed with a wake already waiting: a wait that sleeps
// for real draws at once (g_syncs), one that does not sleep never looks.
struct WakeWaiting {
    WakeWaiting() {
        EXPECT_EQ(pipe2(g_wake, O_NONBLOCK), 0);
        pc_host_install(&waking_host);
        g_syncs = g_delay_syncs = 0;
        EXPECT_EQ(write(g_wake[1], "w", 1), 1);
    }
    ~WakeWaiting() {
        pc_host_install(nullptr);
        close(g_wake[0]);
        close(g_wake[1]);
    }
};
} // namespace

TEST_F(Clock, VirtualClockMovesOnlyWhenWaitedOn) {
    struct Case {
        PcDateTime start;
        long wait_ms;
        PcDateTime after;
    } cases[] = {
        {{1994, 3, 5, 9, 5, 0, 0}, 30 * 60 * 1000L, {1994, 3, 5, 9, 35, 0, 0}},
        {{1994, 3, 5, 23, 59, 59, 50}, 600, {1994, 3, 6, 0, 0, 0, 10}},
        {{1999, 12, 31, 23, 59, 59, 99}, 10, {2000, 1, 1, 0, 0, 0, 0}},
        {{2024, 2, 28, 12, 0, 0, 0}, 86400000L, {2024, 2, 29, 12, 0, 0, 0}},
        {{2023, 2, 28, 12, 0, 0, 0}, 86400000L, {2023, 3, 1, 12, 0, 0, 0}},
        {{1994, 3, 5, 11, 22, 0, 0}, 0, {1994, 3, 5, 11, 22, 0, 0}},
        {{1994, 3, 5, 11, 22, 0, 0}, -500, {1994, 3, 5, 11, 22, 0, 0}},
    };
    for (const auto &c : cases) {
        pc_clock_virtual(c.start);
        EXPECT_TRUE(same(pc_now(), c.start)) << show(pc_now());
        uint64_t before = pc_monotonic_ms();
        {
            // A wait that slept for real would draw at the wake, and the
            // day-long ones would outlast ctest's timeout.
            const WakeWaiting wake;
            pc_sleep_ms(c.wait_ms);
            EXPECT_EQ(g_delay_syncs, 1) << "the frame before the wait";
            EXPECT_EQ(g_syncs, 0) << "the virtual wait slept";
        }
        EXPECT_TRUE(same(pc_now(), c.after)) << show(c.start) << " -> " << show(pc_now());
        EXPECT_EQ(pc_monotonic_ms() - before, static_cast<uint64_t>(c.wait_ms > 0 ? c.wait_ms : 0));
    }
    pc_clock_virtual({1994, 3, 5, 11, 22, 0, 0});
    pc_clock_advance_ms(61000);
    EXPECT_TRUE(same(pc_now(), {1994, 3, 5, 11, 23, 1, 0})) << show(pc_now());
}

TEST_F(Clock, DosDateAndTimeComeFromTheClock) {
    pc_clock_virtual({1994, 3, 5, 9, 7, 42, 31});
    dostime_t t;
    dos_gettime(&t);
    EXPECT_EQ(t.hour, 9);
    EXPECT_EQ(t.minute, 7);
    EXPECT_EQ(t.second, 42);
    EXPECT_EQ(t.hsecond, 31);
    dosdate_t d;
    dos_getdate(&d);
    EXPECT_EQ(d.day, 5);
    EXPECT_EQ(d.month, 3);
    EXPECT_EQ(d.year, 1994);
    EXPECT_EQ(d.dayofweek, 6); // a Saturday
    pc_clock_virtual({2000, 1, 2, 0, 0, 0, 0});
    dos_getdate(&d);
    EXPECT_EQ(d.dayofweek, 0); // a Sunday
}

TEST_F(Clock, RealClockIsLocalTime) {
    pc_clock_real();
    const std::time_t host_before = std::time(nullptr);
    PcDateTime now = pc_now();
    const std::time_t host_after = std::time(nullptr);
    std::tm tm{};
    tm.tm_year = now.year - 1900;
    tm.tm_mon = now.month - 1;
    tm.tm_mday = now.day;
    tm.tm_hour = now.hour;
    tm.tm_min = now.minute;
    tm.tm_sec = now.second;
    tm.tm_isdst = -1;
    // Bracketed by the host's clock read before and after, however long the
    // reads took.
    const std::time_t seen = std::mktime(&tm);
    EXPECT_GE(seen, host_before) << show(now);
    EXPECT_LE(seen, host_after) << show(now);
    EXPECT_GE(now.hundredths, 0);
    EXPECT_LE(now.hundredths, 99);
}

TEST_F(Clock, RealWaitsSleepTheWholeTime) {
    pc_clock_real();
    auto t0 = std::chrono::steady_clock::now();
    uint64_t m0 = pc_monotonic_ms();
    pc_sleep_ms(30);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(30));
    EXPECT_GE(pc_monotonic_ms() - m0, 30u);
    // No time to wait: the frame before, but no wait that could see a wake.
    const WakeWaiting wake;
    pc_sleep_ms(0);
    pc_sleep_ms(-100);
    EXPECT_EQ(g_delay_syncs, 2);
    EXPECT_EQ(g_syncs, 0) << "a wait of no time slept";
}

namespace {
volatile std::sig_atomic_t g_alarms = 0;
void on_alarm(int) {
    g_alarms = g_alarms + 1;
}
} // namespace

TEST_F(Clock, SignalsDoNotCutAWaitShort) {
    pc_clock_real();
    struct sigaction sa {
    }, old{};
    sa.sa_handler = on_alarm; // no SA_RESTART: nanosleep returns EINTR
    sigemptyset(&sa.sa_mask);
    sigaction(SIGALRM, &sa, &old);
    itimerval every5ms{{0, 5000}, {0, 5000}}, off{};
    g_alarms = 0;
    setitimer(ITIMER_REAL, &every5ms, nullptr);
    auto t0 = std::chrono::steady_clock::now();
    pc_sleep_ms(60);
    auto waited = std::chrono::steady_clock::now() - t0;
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &old, nullptr);
    EXPECT_GT(g_alarms, 2);
    EXPECT_GE(waited, std::chrono::milliseconds(60));
}

TEST_F(Clock, AWakeDrawsAtOnceAndTheWaitGoesOn) {
    pc_clock_real();
    uint64_t waited = 0;
    int syncs_in_wait = 0;
    {
        const WakeWaiting wake; // a resize came just as the wait begins
        const uint64_t m0 = pc_monotonic_ms();
        pc_sleep_ms(100);
        waited = pc_monotonic_ms() - m0;
        syncs_in_wait = g_syncs;
    }
    EXPECT_EQ(g_delay_syncs, 1) << "the frame before the wait";
    EXPECT_EQ(syncs_in_wait, 1) << "drawn once, in the wait";
    EXPECT_GE(waited, 100u) << "the wake cut the wait short";
    pc_sleep_ms(5);
    EXPECT_EQ(g_delay_syncs, 1) << "no host: nothing drawn";
}

// Run in a child process under libfaketime: the time of day is read afresh
// at every call, and waits still end when the faked clock stands still.
TEST(ClockProbe, FakedTimeOfDay) {
    const char *stamp_file = std::getenv("RP_CLOCK_PROBE");
    if (!stamp_file) GTEST_SKIP() << "runs under FakedWallClockIsReadAtEveryCall";
    PcDateTime a = pc_now();
    write_file(stamp_file, "@1994-03-05 11:30:00\n");
    pc_sleep_ms(20);
    PcDateTime b = pc_now();
    std::printf("probe %d-%02d-%02d %d %d\n", a.year, a.month, a.day, a.hour * 60 + a.minute,
                b.hour * 60 + b.minute);
}

TEST_F(Clock, FakedWallClockIsReadAtEveryCall) {
    const char *lib = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
    if (!std::filesystem::exists(lib)) SKIP_FOR_WANT_OF_TOOL() << "libfaketime not installed";
    TempDir t;
    std::string stamp = t / "faketime";
    write_file(stamp, "@1994-03-05 11:22:00\n");
    std::string out;
    int rc = run_shell("FAKETIME_TIMESTAMP_FILE='" + stamp +
                           "' ASAN_OPTIONS=verify_asan_link_order=0 FAKETIME_NO_CACHE=1 "
                           "DONT_FAKE_MONOTONIC=1 RP_CLOCK_PROBE='" +
                           stamp + "' LD_PRELOAD=" + lib + " /proc/" + std::to_string(getpid()) +
                           "/exe --gtest_filter=ClockProbe.FakedTimeOfDay",
                       &out);
    EXPECT_EQ(rc, 0) << out;
    int before = 0, after = 0;
    size_t at = out.find("probe 1994-03-05 ");
    ASSERT_NE(at, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + at, "probe 1994-03-05 %d %d", &before, &after), 2) << out;
    EXPECT_EQ(before, 11 * 60 + 22);
    // libfaketime lands a moment before the new stamp.
    EXPECT_GE(after, 11 * 60 + 29);
    EXPECT_LE(after, 11 * 60 + 30);
}
