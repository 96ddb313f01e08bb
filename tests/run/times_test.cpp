/*
 * Checks the closing time figure_times() gives each priority, the overall end time, and how the
 * run's clock decides that an end has passed. A RunBoard sets the starting moment and the tagged
 * entries, options go into the globals CONFIG and VARS, and results are read from the globals
 * END_TIME and end. The options have to be in place before figure_times() runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/times.h"
#include "run_board.h"

namespace {

std::string closing(int p) {
    return END_TIME[p];
}
std::string end_text() {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", end.ti_hour, end.ti_min);
    return buf;
}

// Tagged entries with priorities 1, 2, 2 and 5 at 10:50, MAXTIME 32.
void worked_example(RunBoard &b, char option) {
    b.node(0, "100001", '1');
    b.node(1, "100002", '2');
    b.node(2, "100003", '2');
    b.node(3, "100005", '5');
    b.node(4, "100009", '9', false);
    std::memcpy(CONFIG.MAXTIME, "32 ", 3);
    CONFIG.TIME_OPTN[0] = option;
}

// Option 1 shares the 32 minutes among the three priorities in use (10, 11 and 11), option 2 gives
// each of them the full 32, option 3 closes everything together after 32, and option 4 sets no
// times. Priority 9, on an untagged entry, and priority 3, on none, get a time only under option
// 3.
TEST(FigureTimes, WorkedExampleForEveryOption) {
    struct Case {
        char option;
        const char *p1, *p2, *p5, *p9, *end;
    } cases[] = {{'1', "11:00", "11:11", "11:22", "", "11:22"},
                 {'2', "11:22", "11:54", "12:26", "", "12:26"},
                 {'3', "11:22", "11:22", "11:22", "11:22", "11:22"},
                 {'4', "", "", "", "", "00:00"}};
    for (const Case &c : cases) {
        RunBoard b;
        worked_example(b, c.option);
        figure_times();
        EXPECT_EQ(closing(1), c.p1) << c.option;
        EXPECT_EQ(closing(2), c.p2) << c.option;
        EXPECT_EQ(closing(5), c.p5) << c.option;
        EXPECT_EQ(closing(9), c.p9) << c.option;
        EXPECT_EQ(closing(3), c.option == '3' ? "11:22" : "") << c.option;
        EXPECT_EQ(end_text(), c.end) << c.option;
    }
}

// The expected times fit dividing the minutes left by the priorities left: 30/4 = 7, 23/3 = 7,
// 16/2 = 8, 8/1 = 8. The blank priority counts as 1 and is written back to CONFIG as such.
TEST(FigureTimes, SharesOfFourPrioritiesAndBlankPriority) {
    RunBoard b;
    b.node(0, "100001", ' ');
    b.node(1, "100002", '2');
    b.node(2, "100003", '3');
    b.node(3, "100004", '4');
    figure_times();
    EXPECT_EQ(closing(1), "10:57");
    EXPECT_EQ(closing(2), "11:04");
    EXPECT_EQ(closing(3), "11:12");
    EXPECT_EQ(closing(4), "11:20");
    EXPECT_EQ(CONFIG.NODE[0].priority, '1');
}

// 23:50 plus 30 minutes would be 00:20 the next day; the time stops at 24:00 instead.
TEST(FigureTimes, NoWrapPastMidnight) {
    RunBoard b({2026, 12, 20, 23, 50, 0, 0});
    b.node(0, "100001", '1');
    figure_times();
    EXPECT_EQ(closing(1), "24:00");
    EXPECT_EQ(end_text(), "24:00");
}

// The shares still come from the full 30 minutes, 10 each; only the third, 11:20, is cut back to
// 11:15.
TEST(FigureTimes, EndingTimeCapsTheClosingTimes) {
    RunBoard b;
    b.node(0, "100001", '1');
    b.node(1, "100002", '2');
    b.node(2, "100003", '3');
    VARS.e_hr = 11;
    VARS.e_min = 15;
    figure_times();
    EXPECT_EQ(closing(1), "11:00");
    EXPECT_EQ(closing(2), "11:10");
    EXPECT_EQ(closing(3), "11:15");
    EXPECT_EQ(end_text(), "11:15");
}

TEST(FigureTimes, DamagedPriorityCountsAsOne) {
    RunBoard b;
    b.node(0, "100001", 'Z');
    figure_times();
    EXPECT_EQ(CONFIG.NODE[0].priority, '1');
    EXPECT_EQ(closing(1), "11:20");
}

// An ending time equal to the present minute already counts as reached. EXPECT_EXIT runs the call
// in a child process, so its exit does not end the test program.
TEST(FigureTimesDeath, EndingTimeReachedEndsWithFive) {
    RunBoard b;
    b.node(0, "100001", '1');
    VARS.e_hr = 10;
    VARS.e_min = 50;
    EXPECT_EXIT(figure_times(), ::testing::ExitedWithCode(5), "");
}

// The run's clock after the wall clock moves with the monotonic clock
// (advance) or alone (step): the end passes by the time the run has had,
// not by what the clock shows; 24:00 passes at 00:01.
TEST(RunClock, EndPassesByTheRunsOwnTime) {
    struct Move {
        long advance_min, step_min;
    };
    struct Case {
        const char *what;
        PcDateTime began;
        std::vector<Move> moves;
        long run_minute; // of the run's clock after the moves
        bool end_passed;
    } cases[] = {
        {"set back an hour, then on past the end",
         {2026, 12, 20, 11, 0, 0, 0},
         {{10, 0}, {0, -60}, {21, 0}},
         11 * 60 + 31,
         true},
        {"set back an hour, still within",
         {2026, 12, 20, 11, 0, 0, 0},
         {{10, 0}, {0, -60}, {20, 0}},
         11 * 60 + 30,
         false},
        {"set back twice in steps",
         {2026, 12, 20, 11, 0, 0, 0},
         {{10, 0}, {0, -30}, {0, -30}, {15, 0}},
         11 * 60 + 25,
         false},
        {"wall clock only: set back, then on from where it was",
         {2026, 12, 20, 11, 0, 0, 0},
         {{0, -60}, {0, 40}},
         11 * 60 + 40,
         true},
        {"set forward an hour", {2026, 12, 20, 11, 0, 0, 0}, {{5, 0}, {0, 60}}, 12 * 60 + 5, true},
        {"forward in steps of the wall clock alone",
         {2026, 12, 20, 11, 0, 0, 0},
         {{0, 20}, {0, 11}},
         11 * 60 + 31,
         true},
        {"midnight: 24:00 itself", {2026, 12, 20, 23, 50, 0, 0}, {{10, 0}}, 24 * 60, false},
        {"midnight: a minute after", {2026, 12, 20, 23, 50, 0, 0}, {{11, 0}}, 24 * 60 + 1, true},
        {"midnight, the clock set back after it",
         {2026, 12, 20, 23, 50, 0, 0},
         {{5, 0}, {0, -120}, {6, 0}},
         24 * 60 + 1,
         true},
    };
    for (const Case &c : cases) {
        RunBoard b(c.began);
        b.node(0, "100001", '1');
        std::memcpy(CONFIG.MAXTIME, "30 ", 3);
        CONFIG.TIME_OPTN[0] = '3';
        figure_times();
        for (const Move &m : c.moves) {
            pc_clock_advance_ms(m.advance_min * 60000);
            pc_clock_step_ms(m.step_min * 60000);
            // Moves back add nothing and moves forward add in full, so 11:00 with -60 and +40
            // gives 11:40. Without a reading between those two, only a net fall of 20 minutes
            // would show.
            pc_run_clock_ms(); // the run looks at the clock after every move
        }
        EXPECT_EQ(pc_run_clock_ms() / 60000, c.run_minute) << c.what;
        // An end holds through its whole minute: with the end at 11:30, a clock at 11:30 has not
        // passed it and one at 11:31 has. seconds_until_passed() must be zero in just the same
        // cases.
        EXPECT_EQ(time_passed(pc_run_clock_ms(), end.ti_hour, end.ti_min), c.end_passed) << c.what;
        EXPECT_EQ(seconds_until_passed(end.ti_hour, end.ti_min) == 0, c.end_passed) << c.what;
    }
}

// Without a run clock the checks go by the time of day, as before a run.
TEST(RunClock, WithoutARunTheTimeOfDay) {
    RunBoard b({2026, 12, 20, 11, 30, 30, 0});
    EXPECT_FALSE(pc_run_clock_on());
    EXPECT_EQ(pc_run_clock_ms(), (11 * 3600 + 30 * 60 + 30) * 1000LL);
    EXPECT_FALSE(time_passed(pc_run_clock_ms(), 11, 30));
    // 11:30 passes at 11:31:00, and the clock stands at 11:30:30.
    EXPECT_EQ(seconds_until_passed(11, 30), 30);
    EXPECT_TRUE(time_passed(pc_run_clock_ms(), 11, 29));
}

} // namespace
