// Children of a run, in-process: the directory's lock goes with them and
// names them; the limit counts from the run's end on the program's clock.
#include "pc/dos/dos_lock.h"
#include "pc/exec/child.h"
#include "pc/exec/run_signals.h"
#include "pc/machine/clock.h"
#include "tests/pc/dos/dos_fixture.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
int64_t civil_ms(const PcDateTime &t) {
    using namespace std::chrono;
    const sys_days d{year{t.year} / t.month / t.day};
    return duration_cast<milliseconds>(
               (d + hours{t.hour} + minutes{t.minute} + seconds{t.second}).time_since_epoch())
        .count();
}
} // namespace

// A test that arms the run's signals leaves them as they were for the next.
class Child : public DosTest {
  protected:
    ~Child() override { run_signals_forget_(); }
};

// Only a child of the run keeps the lock's descriptor, and only for
// reading; while it runs the file names it.
TEST_F(Child, LockIsKeptByTheRunsChildrenAlone) {
    const std::string lock = t / "RUSHPOLL.LCK";
    DosLockHolder holder;
    ASSERT_EQ(dos_lock(lock, &holder), 0);
    const std::string me = std::to_string(getpid());
    EXPECT_EQ(read_file(lock), "rushpoll " + me + "\n");
    const std::string fd = std::to_string(dos_lock_fd());
    // The file names the child just after it has started.
    const std::string script = "[ -e /proc/$$/fd/" + fd + " ] || exit 10\n(echo x >&" + fd +
                               ") 2>/dev/null && exit 11\necho $$ >'" + (t / "pid") +
                               "'\nfor i in $(seq 100); do\n    grep -q \"child $$ \" '" + lock +
                               "' && break\n    sleep 0.05\ndone\ncat '" + lock + "' >'" +
                               (t / "seen") + "'\n";
    const std::vector<std::string> args = {"sh", "-c", script};
    // The editor's shell, say: nothing of the lock.
    EXPECT_EQ(child_run("/bin/sh", args), 10);
    run_signals_arm();
    child_label("MDRIVER.COM");
    EXPECT_EQ(child_run("/bin/sh", args), 0);
    std::string pid = read_file(t / "pid");
    pid.pop_back();
    EXPECT_EQ(read_file(t / "seen"), "rushpoll " + me + "\nchild " + pid + " MDRIVER.COM\n");
    EXPECT_EQ(read_file(lock), "rushpoll " + me + "\n");
    // The label was for that child alone.
    EXPECT_EQ(child_run("/bin/sh", args), 0);
    EXPECT_TRUE(has(read_file(t / "seen"), " sh\n")) << read_file(t / "seen");
}

// The run's end and the limit on the program's clock, across midnight too:
// a child still running then gets SIGTERM; before then it runs to its end.
TEST_F(Child, LimitCountsFromTheRunsEnd) {
    SavedEnv saved({"RUSHPOLL_CHILD_LIMIT"});
    struct Case {
        const char *what, *limit;
        PcDateTime began, now;
        int end_minute;
        int result;
        long step_min; // the wall clock alone set on (or back) at the end
    } cases[] = {
        {"within the minute",
         "1",
         {2026, 12, 20, 11, 0, 0, 0},
         {2026, 12, 20, 11, 30, 59, 0},
         11 * 60 + 30,
         0},
        {"a day later, no limit",
         "0",
         {2026, 12, 20, 11, 0, 0, 0},
         {2026, 12, 21, 11, 0, 0, 0},
         11 * 60 + 30,
         0},
        {"before midnight",
         "10",
         {2026, 12, 31, 23, 50, 0, 0},
         {2026, 12, 31, 23, 59, 0, 0},
         24 * 60,
         0},
        {"after midnight, within",
         "10",
         {2026, 12, 31, 23, 50, 0, 0},
         {2027, 1, 1, 0, 9, 59, 0},
         24 * 60,
         0},
        {"after midnight, past",
         "10",
         {2026, 12, 31, 23, 50, 0, 0},
         {2027, 1, 1, 0, 10, 0, 0},
         24 * 60,
         256 + SIGTERM},
        {"a minute past",
         "1",
         {2026, 12, 20, 11, 0, 0, 0},
         {2026, 12, 20, 11, 31, 0, 0},
         11 * 60 + 30,
         256 + SIGTERM},
        {"a minute past, the clock set back an hour",
         "1",
         {2026, 12, 20, 11, 0, 0, 0},
         {2026, 12, 20, 11, 31, 0, 0},
         11 * 60 + 30,
         256 + SIGTERM,
         -60},
        {"within the minute, the clock set forward a minute",
         "1",
         {2026, 12, 20, 11, 0, 0, 0},
         {2026, 12, 20, 11, 30, 0, 0},
         11 * 60 + 30,
         256 + SIGTERM,
         1},
    };
    run_signals_arm();
    for (const Case &c : cases) {
        setenv("RUSHPOLL_CHILD_LIMIT", c.limit, 1);
        pc_clock_virtual(c.began);
        child_run_ends(c.end_minute);
        pc_clock_advance_ms(static_cast<long>(civil_ms(c.now) - civil_ms(c.began)));
        pc_clock_step_ms(c.step_min * 60000);
        child_label("MDRIVER.COM");
        EXPECT_EQ(child_run("/bin/sh", {"sh", "-c", "sleep 0.2"}), c.result) << c.what;
        EXPECT_EQ(child_ended_late(), c.result ? "MDRIVER.COM" : "") << c.what;
    }
    pc_clock_real();
    child_run_ends(-1);
}
