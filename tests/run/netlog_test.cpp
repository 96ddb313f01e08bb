/*
 * Runs read_gtnetlog over small hand-built logs and checks which tags are left. An event line from
 * `dated` is followed by a partner line from `accept` or `host`, and the node named there loses
 * its tags. `tags_after` builds a new board for each log, so no state passes from one case to the
 * next. The last test gives the scan no log and expects the process to end.
 */
#include <gtest/gtest.h>

#include <string>

#include "run/netlog.h"
#include "run_board.h"

namespace {

// GTNET.LOG lines with their fields at the offsets GT Power writes them.
std::string dated(const char *mmdd, const char *event) {
    // The five-character date and nine more characters put the event word at column 14, where the
    // scan looks for it.
    return std::string(mmdd) + " 09:00   " + event + "\n";
}
std::string accept(const char *addr) {
    return std::string(16, ' ') + "ACCEPT ID: " + addr + "\n";
}
std::string host(const char *addr) {
    return std::string(16, ' ') + "HOST ID: " + addr + "\n";
}

// Tags 123/456, 200/010, 300/030 and a second 123/456; scans `log`; the
// tags left, as "1" and "0" per entry.
std::string tags_after(const std::string &log, int *tot = nullptr) {
    // The board resets the globals and sets the clock to 12-20, which is why lines of that date
    // count as today's.
    RunBoard b;
    b.node(0, "123456");
    b.node(1, "200010");
    b.node(2, "300030");
    b.node(3, "123456");
    // `node` sets a tag without counting it, so the total is set by hand to match the four
    // entries.
    TOT_TAG = 4;
    b.put("GTNET.LOG", dos_text(log));
    read_gtnetlog();
    std::string s;
    for (int k = 0; k < 4; ++k)
        s += VARS.USED[k] ? '1' : '0';
    if (tot) *tot = TOT_TAG;
    return s;
}

// A partner line is used up with its event. In the ANSWER, CONNECT, HOST ID case the CONNECT line
// is taken as ANSWER's partner, so the host line follows no event and 300/030 keeps its tag.
TEST(ReadGtnetlog, Cases) {
    struct Case {
        const char *what;
        std::string log;
        const char *tags;
    } cases[] = {
        {"empty log", "", "1111"},
        {"no line of today", dated("12-19", "ANSWER") + accept("200/010"), "1111"},
        {"answered call untags both entries of the node",
         dated("12-19", "x") + dated("12-20", "ANSWER 14400") + accept("123/456"), "0110"},
        {"call made", dated("12-20", "CONNECT 9600") + host("200/010"), "1011"},
        {"lines before today do not count",
         dated("12-19", "CONNECT") + host("300/030") + dated("12-20", "x"), "1111"},
        {"same month and day of an earlier year start today",
         "12-20-25 old\n" + dated("12-21", "CONNECT") + host("300/030"), "1101"},
        {"earlier date after the start still examined",
         dated("12-20", "x") + dated("12-19", "CONNECT") + host("300/030"), "1101"},
        {"keywords in any case",
         dated("12-20", "aNsWeR") + std::string(16, ' ') + "accept id: 200/010\n" +
             dated("12-20", "connect") + std::string(16, ' ') + "Host Id: 300/030\n",
         "1001"},
        {"partner line without its label",
         dated("12-20", "ANSWER") + host("200/010") + dated("12-20", "CONNECT") + accept("300/030"),
         "1111"},
        {"partner line never examined as an event",
         dated("12-20", "ANSWER") + dated("12-20", "CONNECT") + host("300/030"), "1111"},
        {"short net or node never matches",
         dated("12-20", "CONNECT") + host("12/456") + dated("12-20", "CONNECT") + host("200/01"),
         "1111"},
        {"partner line without line end ends the file",
         dated("12-20", "CONNECT") + std::string(16, ' ') + "HOST ID: 200/010", "1011"},
        {"event line last in the file", dated("12-20", "ANSWER"), "1111"},
        // What a longer line left in the buffer is no text of a short one.
        {"short line after an event is no event",
         dated("12-20", "CONNECT") + "short\ny\n" + host("300/030"), "1111"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tags_after(c.log), c.tags) << c.what;
}

TEST(ReadGtnetlog, CountFallsOncePerTagCleared) {
    int tot = 0;
    const std::string log = dated("12-20", "ANSWER") + accept("123/456") +
                            dated("12-20", "ANSWER") + accept("123/456") +
                            dated("12-20", "CONNECT") + host("123/456");
    // The first partner line clears entries 0 and 3, taking the count from 4 to 2; the other two
    // find no tag of that node left.
    EXPECT_EQ(tags_after(log, &tot), "0110");
    EXPECT_EQ(tot, 2);
}

TEST(ReadGtnetlog, LongLineReadInPieces) {
    // The rest of a line longer than 118 characters is read as a line.
    const std::string log =
        dated("12-20", "x") + std::string(118, '-') + "12-20 09:00   CONNECT\n" + host("200/010");
    // The 118 dashes fill one piece exactly, so the date after them starts the next piece and
    // CONNECT lands at column 14.
    EXPECT_EQ(tags_after(log), "1011");
}

TEST(ReadGtnetlogDeath, MissingLogEndsWithTwo) {
    // The new board's directory holds no GTNET.LOG. The scan runs in a child process, so its exit
    // does not end the tests.
    RunBoard b;
    EXPECT_EXIT(read_gtnetlog(), ::testing::ExitedWithCode(2), "");
}

} // namespace
