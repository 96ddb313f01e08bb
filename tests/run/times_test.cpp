#include <gtest/gtest.h>

#include <string>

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

TEST(FigureTimes, NoWrapPastMidnight) {
    RunBoard b({2026, 12, 20, 23, 50, 0, 0});
    b.node(0, "100001", '1');
    figure_times();
    EXPECT_EQ(closing(1), "24:00");
    EXPECT_EQ(end_text(), "24:00");
}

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

TEST(FigureTimesDeath, EndingTimeReachedEndsWithFive) {
    RunBoard b;
    b.node(0, "100001", '1');
    VARS.e_hr = 10;
    VARS.e_min = 50;
    EXPECT_EXIT(figure_times(), ::testing::ExitedWithCode(5), "");
}

} // namespace
