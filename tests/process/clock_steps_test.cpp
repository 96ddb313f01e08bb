// Runs whose wall clock steps while MDRIVER runs: set back, set forward,
// past midnight, and the two daylight saving nights of New York. The run
// ends by the time it has had, and the day's log keeps every line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "board.h"
#include "support/slow_test.h"

namespace {

// MDRIVER: the board's stand-in, then the clock as STANDIN/CLOCK.<n> sets
// it after the n-th start.
const char *const STEPPING_MDRIVER = "#!/bin/sh\n"
                                     "gt=$(cd \"$(dirname \"$0\")\" && pwd)\n"
                                     "\"$gt/DEMODRV.SH\" \"$@\"\n"
                                     "code=$?\n"
                                     "n=$(cat \"$gt/STANDIN/MDRIVER.N\")\n"
                                     "[ -f \"$gt/STANDIN/CLOCK.$n\" ] && cat "
                                     "\"$gt/STANDIN/CLOCK.$n\" >\"$FAKETIME_TIMESTAMP_FILE\"\n"
                                     "exit $code\n";

struct Steps {
    const char *tz;                 // TZ of the run
    bool epoch;                     // the clock file holds seconds since 1970
    std::string began;              // the clock at the start
    std::string date;               // the day's log's date line
    std::vector<std::string> after; // the clock after each start
};

struct Outcome {
    int status;
    std::string out;
    int starts;
};

// Three priority-1 nodes; the first two answer with mail (MDRIVER comes
// back with 255 after each), the third stays busy.
Outcome run_steps(Board &b, const Steps &s) {
    namespace fs = std::filesystem;
    fs::rename(b.gt("MDRIVER.COM"), b.gt("DEMODRV.SH"));
    b.put("MDRIVER.COM", STEPPING_MDRIVER);
    fs::permissions(b.gt("MDRIVER.COM"), fs::perms::owner_all);
    for (size_t n = 0; n < s.after.size(); ++n)
        b.put("STANDIN/CLOCK." + std::to_string(n + 1), s.after[n] + "\n");
    write_file(b.dir / "clock", s.began + "\n");
    set_node(b.cfg[0], 0, "123456", '1');
    set_node(b.cfg[0], 1, "200010", '1');
    set_node(b.cfg[0], 2, "300030", '1');
    b.put("GTNETDAY.LOG", dos_text(s.date + "\n100/100 00:10-00:15 Mail exchanged\n"));
    b.scenario("123/456 answer mail 1\n200/010 answer mail 1\n300/030 busy 1\n");
    b.write_config();
    Outcome o;
    const std::string fmt = s.epoch ? "FAKETIME_FMT=%s " : "";
    o.status = run_shell("cd " + b.dir.path + " && " + b.env() + "TZ=" + s.tz + " " + fmt +
                             RP_BINARY " 123/456 200/010 300/030 </dev/null 2>&1",
                         &o.out);
    o.starts = std::stoi(b.record("MDRIVER.N"));
    return o;
}

const char *const EXPIRED = "Configured Time Has Expired";

std::string day_log(const std::string &date, const std::string &calls) {
    return dos_text(date + "\n100/100 00:10-00:15 Mail exchanged\n" + calls);
}

// 11:00 to 11:30; set back an hour at 11:10: the run still ends 30 minutes
// after its start (the second return, at 10:45 by the clock, is past it).
RP_SLOW_TEST(ClockSteps, SetBackAnHour) {
    NEED_FAKETIME();
    Board b;
    const Outcome o = run_steps(b, {"UTC",
                                    false,
                                    "2026-12-20 11:00:00",
                                    "12-20-26",
                                    {"2026-12-20 10:10:00", "2026-12-20 10:45:00"}});
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(o.starts, 2) << o.out;
    EXPECT_TRUE(has(o.out, EXPIRED)) << o.out;
    EXPECT_EQ(b.file("GTNETDAY.LOG"), day_log("12-20-26", "123/456 11:00-11:01 Mail exchanged\n"));
    EXPECT_FALSE(b.exists("$$GTND$$.$$$"));
}

// Set forward an hour at 11:10: the run goes with the clock and ends at
// the first return.
RP_SLOW_TEST(ClockSteps, SetForwardAnHour) {
    NEED_FAKETIME();
    Board b;
    const Outcome o =
        run_steps(b, {"UTC", false, "2026-12-20 11:00:00", "12-20-26", {"2026-12-20 12:10:00"}});
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(o.starts, 1) << o.out;
    EXPECT_TRUE(has(o.out, EXPIRED)) << o.out;
    EXPECT_EQ(b.file("GTNETDAY.LOG"), day_log("12-20-26", "123/456 11:00-11:01 Mail exchanged\n"));
    EXPECT_FALSE(b.exists("$$GTND$$.$$$"));
}

// Started at 23:50 without /T: the end is 24:00, and a return at 00:05
// is past it.
RP_SLOW_TEST(ClockSteps, EndAtMidnightEnds) {
    NEED_FAKETIME();
    Board b;
    const Outcome o = run_steps(b, {"UTC",
                                    false,
                                    "2026-12-20 23:50:00",
                                    "12-20-26",
                                    {"2026-12-20 23:55:00", "2026-12-21 00:05:00"}});
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(o.starts, 2) << o.out;
    EXPECT_TRUE(has(o.out, EXPIRED)) << o.out;
    EXPECT_EQ(b.file("GTNETDAY.LOG"), day_log("12-20-26", "123/456 23:50-23:51 Mail exchanged\n"
                                                          "200/010 23:55-23:56 Mail exchanged\n"));
    EXPECT_FALSE(b.exists("$$GTND$$.$$$"));
}

// New York, 2026-03-08: 01:40 EST to "02:10". 20 minutes later the clock
// shows 03:00 EDT, and the run goes on; 31 minutes later it has ended.
RP_SLOW_TEST(ClockSteps, DaylightSavingTimeBegins) {
    NEED_FAKETIME();
    Board b;
    const long at = 1772952000; // 2026-03-08 01:40 EST
    const Outcome o = run_steps(b, {"America/New_York",
                                    true,
                                    std::to_string(at),
                                    "03-08-26",
                                    {std::to_string(at + 20 * 60), std::to_string(at + 31 * 60)}});
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(o.starts, 2) << o.out;
    EXPECT_TRUE(has(o.out, EXPIRED)) << o.out;
    EXPECT_TRUE(has(b.record("MDRIVER.CMD"), "1:40 02:10 02:10 ")) << b.record("MDRIVER.CMD");
    EXPECT_EQ(b.file("GTNETDAY.LOG"), day_log("03-08-26", "123/456 01:40-01:41 Mail exchanged\n"));
    EXPECT_FALSE(b.exists("$$GTND$$.$$$"));
}

// New York, 2026-11-01: 01:40 EDT to "02:10". 25 minutes later the clock
// shows 01:05 EST; 31 minutes later (01:11 EST) the run has ended.
RP_SLOW_TEST(ClockSteps, DaylightSavingTimeEnds) {
    NEED_FAKETIME();
    Board b;
    const long at = 1793511600; // 2026-11-01 01:40 EDT
    const Outcome o = run_steps(b, {"America/New_York",
                                    true,
                                    std::to_string(at),
                                    "11-01-26",
                                    {std::to_string(at + 25 * 60), std::to_string(at + 31 * 60)}});
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(o.starts, 2) << o.out;
    EXPECT_TRUE(has(o.out, EXPIRED)) << o.out;
    EXPECT_EQ(b.file("GTNETDAY.LOG"), day_log("11-01-26", "123/456 01:40-01:41 Mail exchanged\n"));
    EXPECT_FALSE(b.exists("$$GTND$$.$$$"));
}

} // namespace
