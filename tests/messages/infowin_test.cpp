/*
 * Runs the numbered messages of info_window and checks what they leave behind: the 40 x 10 box of
 * w8, the line printed to standard output, the result, the keys taken and the time spent. Time is
 * virtual, and two hooks count the beeps and the opening steps; the beep hook can also push a key,
 * which is how a running count-down is broken off. The counters are globals that SetUp clears.
 * Messages that end the program run in a child process, which reports through its exit code and,
 * from exit handlers, through standard error.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/config.h"
#include "messages/messages.h"
#include "pc/dos/console.h"
#include "pc/machine/bios.h"
#include "pc/machine/clock.h"
#include "pc/machine/memory.h"
#include "support/window_reset.h"
#include "window/video.h"
#include "window/vscreen.h"
#include "window/window.h"

namespace {

// Scan code in the high byte, character in the low one; F1 has no character, so its low byte is 0.
constexpr uint16_t ENTER = 0x1C0D, ESC = 0x011B, F1 = 0x3B00, KEY_N = 0x316E;

// The box: 40 x 10 at screen column 20, row 6.
constexpr int BOX_COL = 20, BOX_ROW = 6;

int g_tones = 0;
int g_pauses = 0;
// A key to push at a given beep (1-based), to break a count-down off while
// it runs.
int g_key_at_tone = 0;
uint16_t g_key_to_push = 0;

// Counts first and compares afterwards, so a key set for tone 4 is pushed during the fourth beep.
// A g_key_at_tone of 0 matches nothing, since the count is at least 1 by then.
void count_tone(unsigned hz, unsigned ms) {
    EXPECT_EQ(hz, 2000u);
    EXPECT_EQ(ms, 15u);
    ++g_tones;
    if (g_tones == g_key_at_tone) pc_key_push(g_key_to_push);
}
// Lets no time pass, so the time measured for a message is its own wait without the opening of the
// box.
void count_pause(double seconds) {
    EXPECT_DOUBLE_EQ(seconds, 0.01);
    ++g_pauses;
}

// Goes by the address found by init_video and not by a fixed segment, so the same checks serve the
// monochrome card.
uint16_t cell(int col, int row) {
    return get_cell(video.display_addr + 2 * (row * 80 + col));
}
int attr(int col, int row) {
    return cell(col, row) >> 8;
}
// Takes the row before the column, unlike cell and attr.
std::string text(int row, int col, int len) {
    std::string s;
    for (int c = col; c < col + len; ++c)
        s += static_cast<char>(cell(c, row) & 0xFF);
    return s;
}
// Screen row of window row r; the text of that row inside the border.
std::string box_row(int r) {
    return text(BOX_ROW + r, BOX_COL + 1, 38);
}
// Gives the 38 cells between the borders; the 1 taken off is the left border. A text of 15
// characters gets 25 / 2 - 1 = 11 blanks before it and 12 after. It may have 38 characters at
// most: with 39 the left count would be negative.
std::string centred(const std::string &t) {
    int left = (40 - static_cast<int>(t.size())) / 2 - 1;
    return std::string(static_cast<size_t>(left), ' ') + t +
           std::string(static_cast<size_t>(38 - left - static_cast<int>(t.size())), ' ');
}

class MessageWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_window_library({&w8});
        pc_machine_init(PcAdapter::vga);
        pc_clock_virtual({2024, 5, 6, 14, 30, 0, 0});
        pc_key_clear();
        reset_globals();
        init_video();
        // The screen outside the box: 'x' on grey, so that hiding shows.
        for (int i = 0; i < 80 * 25; ++i)
            put_cell(video.write_addr + 2 * i, 0x7078);
        preserve_screen(80, 25);
        create_window(&w8, 40, 10);
        g_tones = g_pauses = g_key_at_tone = 0;
        info_tone_observer_ = count_tone;
        wl::pause = count_pause;
    }
    void TearDown() override {
        reset_window_library({&w8});
        info_tone_observer_ = nullptr;
        pc_key_clear();
        pc_clock_real();
    }
    // Runs a message with standard output captured.
    int show(int opt, std::string *out = nullptr) {
        ::testing::internal::CaptureStdout();
        // A message that ends the program does not come back here, so the tests for those call
        // info_window directly inside EXPECT_EXIT.
        int r = info_window(opt);
        std::string o = ::testing::internal::GetCapturedStdout();
        if (out) *out = o;
        return r;
    }
    uint64_t elapsed_since(uint64_t t0) { return pc_monotonic_ms() - t0; }
};

// row counts from the top border as 0. text comes without the centring blanks, and attr applies to
// its characters, not to the blanks beside them.
struct LINE {
    int row;
    std::string text;
    int attr;
};
struct BOX {
    int number;
    int border_attr;
    int fill_attr;
    std::vector<LINE> lines;
    std::string log;
    uint64_t wait_ms; // the message's own wait
};

// VGA colours: blue 1, green 2, red 4, magenta 5, lcyan 11, yellow 14,
// lwhite 15.
const BOX BOXES[] = {
    {2,
     0x1F,
     0x1E,
     {{3, "Building Routing File", 0x1E}, {5, "Please Stand By", 0x1E}},
     "Building Routing File Please Stand By",
     0},
    {3,
     0x4F,
     0x4E,
     {{3, "Checking For ABSOLUTE Nodes", 0x4E}, {5, "Please Stand By", 0x4E}},
     "Checking For ABSOLUTE Nodes Please Stand By",
     2000},
    {6,
     0x4F,
     0x4E,
     {{3, "Configured Time", 0x4E}, {6, "Has Expired", 0x4E}},
     "Configured Time Has Expired",
     5000},
    {7,
     0x2F,
     0x2E,
     {{3, "Please StandBy", 0x2E},
      {4, "Searching GTNET.LOG For", 0x2E},
      {5, "Any NET/NODE That Has Not ", 0x2E},
      {6, "Been Connected With Today", 0x2E}},
     "Please StandBy Searching GTNET.LOG For Any NET/NODE That Has Not Been Connected With Today",
     0},
    {8,
     0x1F,
     0x1E,
     {{3, "All Configured NET/NODEs", 0x1E},
      {4, "Appear To Have Been Connected", 0x1E},
      {5, "With Today.  No Outbound Calls", 0x1E},
      {6, "Need To Be Generated At This Time", 0x1E}},
     "All Configured NET/NODEs Appear To Have Been Connected With Today.  No Outbound Calls "
     "Need To Be Generated At This Time",
     0},
    {9,
     0x4F,
     0x4E,
     {{3, "This Priorities Configured", 0x4E}, {6, "Time Has Expired", 0x4E}},
     "This Priorities Configured Time Has Expired",
     3000},
};

// Compares whole cells, colour in the high byte and border character in the low one. The
// neighbours outside must still hold the 0x7078 that SetUp filled in.
void expect_frame(int border_attr, int fill_attr) {
    // Double line border in the border colours.
    EXPECT_EQ(cell(BOX_COL, BOX_ROW), (border_attr << 8) | 0xC9);
    EXPECT_EQ(cell(BOX_COL + 39, BOX_ROW), (border_attr << 8) | 0xBB);
    EXPECT_EQ(cell(BOX_COL, BOX_ROW + 9), (border_attr << 8) | 0xC8);
    EXPECT_EQ(cell(BOX_COL + 39, BOX_ROW + 9), (border_attr << 8) | 0xBC);
    for (int c = 1; c < 39; ++c) {
        EXPECT_EQ(cell(BOX_COL + c, BOX_ROW), (border_attr << 8) | 0xCD);
        EXPECT_EQ(cell(BOX_COL + c, BOX_ROW + 9), (border_attr << 8) | 0xCD);
    }
    for (int r = 1; r < 9; ++r) {
        EXPECT_EQ(cell(BOX_COL, BOX_ROW + r), (border_attr << 8) | 0xBA);
        EXPECT_EQ(cell(BOX_COL + 39, BOX_ROW + r), (border_attr << 8) | 0xBA);
    }
    // Nothing beyond the box.
    EXPECT_EQ(cell(BOX_COL - 1, BOX_ROW), 0x7078);
    EXPECT_EQ(cell(BOX_COL + 40, BOX_ROW + 9), 0x7078);
    EXPECT_EQ(cell(BOX_COL, BOX_ROW - 1), 0x7078);
    EXPECT_EQ(cell(BOX_COL, BOX_ROW + 10), 0x7078);
    // The title, centred on row 1 in lwhite on the background; the blank
    // row 2 in the fill colours.
    EXPECT_EQ(box_row(1), centred("Rushpoll 1.43.5 \xE1"));
    const int bg = fill_attr & 0xF0;
    // The title has 17 characters and fills columns 11 to 27 of the box; the colour is looked at
    // on its first and last one.
    EXPECT_EQ(attr(BOX_COL + 11, BOX_ROW + 1), bg | 0x0F);
    EXPECT_EQ(attr(BOX_COL + 27, BOX_ROW + 1), bg | 0x0F);
    EXPECT_EQ(box_row(2), std::string(38, ' '));
    EXPECT_EQ(attr(BOX_COL + 1, BOX_ROW + 2), fill_attr);
}

void expect_lines(const std::vector<LINE> &lines) {
    for (const LINE &l : lines) {
        SCOPED_TRACE("row " + std::to_string(l.row));
        // The whole inner row is compared, so remains of a longer text drawn earlier would show.
        EXPECT_EQ(box_row(l.row), centred(l.text));
        // Here the border column is counted, so nothing is taken off: 21 characters start at 20 +
        // 19 / 2 = 29. For an empty text no colour is compared.
        const int col = BOX_COL + (40 - static_cast<int>(l.text.size())) / 2;
        for (int i = 0; i < static_cast<int>(l.text.size()); ++i)
            EXPECT_EQ(attr(col + i, BOX_ROW + l.row), l.attr);
    }
}

TEST_F(MessageWindow, EachNoticeHasItsBoxColoursLinesAndWait) {
    for (const BOX &b : BOXES) {
        SCOPED_TRACE("message " + std::to_string(b.number));
        // A box still open would be redrawn without an opening, and the 20 pauses expected below
        // would not come.
        if (w8->priority != 0) hide_window(w8);
        g_pauses = 0;
        const uint64_t t0 = pc_monotonic_ms();
        std::string out;
        EXPECT_EQ(show(b.number, &out), 0);
        const uint64_t waited = elapsed_since(t0);
        expect_frame(b.border_attr, b.fill_attr);
        expect_lines(b.lines);
        EXPECT_EQ(out, b.log + "\n");
        EXPECT_EQ(g_pauses, 20); // the centre explosion of a 40 x 10 box
        EXPECT_EQ(waited, b.wait_ms) << "in virtual time";
        EXPECT_NE(w8->priority, 0) << "the box stays";
        EXPECT_EQ(g_tones, 0);
    }
}

// The numbers 2 to 9, 11 and 12 have messages; the gaps at 1 and 10 and numbers beyond both ends
// return 0 and leave screen and output alone.
TEST_F(MessageWindow, NumbersWithoutMessageShowNothing) {
    for (int opt : {0, 1, 10, 13, -1}) {
        std::string out;
        EXPECT_EQ(show(opt, &out), 0);
        EXPECT_EQ(out, "");
        EXPECT_EQ(w8->priority, 0);
        EXPECT_EQ(cell(BOX_COL, BOX_ROW), 0x7078);
    }
}

// A key typed before the call answers at once: no beep is counted and the text stays at ten. Enter
// gives 0 and hides the box.
TEST_F(MessageWindow, NextPriorityCountDownShowsThePriority) {
    VARS.PRIORITY = '3';
    pc_key_push(ENTER); // typed ahead
    std::string out;
    EXPECT_EQ(show(5, &out), 0);
    EXPECT_EQ(out, "Preparing To Call Priority 3 Nodes In 10 Seconds Press ENTER To Make Call "
                   "Any Other Key To ABORT/EXIT\n");
    EXPECT_EQ(g_tones, 0);
    EXPECT_EQ(pc_key_count(), 0);
    // Hidden after Enter: the screen beneath is back.
    EXPECT_EQ(w8->priority, 0);
    EXPECT_EQ(cell(BOX_COL, BOX_ROW), 0x7078);
    EXPECT_EQ(cell(BOX_COL + 20, BOX_ROW + 4), 0x7078);
    // The hidden window's image keeps what was drawn: " 3 " on row 4 in
    // lwhite, the ten untouched.
    auto image = [](int c, int r) { return w8->ptr[r * 40 + c]; };
    // The image holds 40 cells to a row. The ten seconds are 10 characters, centred from column
    // (40 - 10) / 2 = 15, where the 1 and the 0 are found.
    EXPECT_EQ(image(0, 0), 0x4FC9);
    EXPECT_EQ(image(18, 4), 0x4F20);
    EXPECT_EQ(image(19, 4), 0x4F33);
    EXPECT_EQ(image(20, 4), 0x4F20);
    EXPECT_EQ(image(15, 6), 0x4F31);
    EXPECT_EQ(image(16, 6), 0x4F30);
    EXPECT_EQ(image(7, 3), 0x4E50); // "Preparing..." in yellow
}

TEST_F(MessageWindow, NextPriorityCountDownRunsOutAfterTenBeeps) {
    VARS.PRIORITY = '1';
    const uint64_t t0 = pc_monotonic_ms();
    EXPECT_EQ(show(5), 0);
    EXPECT_EQ(g_tones, 10);
    // Ten seconds and ten tones of 15 ms, in virtual time.
    EXPECT_EQ(elapsed_since(t0), 10u * (1000u + 15u));
    EXPECT_EQ(w8->priority, 0);
    auto row6 = std::string();
    for (int c = 1; c < 39; ++c)
        row6 += static_cast<char>(w8->ptr[6 * 40 + c] & 0xFF);
    // The count is redrawn with two blanks on either side: 13 characters in columns 13 to 25 cover
    // the first text in 15 to 24 completely, so none of its characters is left over.
    EXPECT_EQ(row6, centred("  0 Seconds  "));
}

// At exit from a count-down broken off: what it counted, for the parent.
uint64_t g_count_from = 0;
// Called by exit in the child. A function given to atexit takes no arguments, so the starting time
// comes through g_count_from.
void report_count() {
    std::fprintf(stderr, "counted %d tones in %llu ms\n", g_tones,
                 static_cast<unsigned long long>(pc_monotonic_ms() - g_count_from));
}

// Exit code 99 would mean that info_window had returned. The key pushed at the fourth beep does
// not cut that second short: 4 * (1000 + 15) = 4060 ms pass before the program ends with 0.
TEST_F(MessageWindow, NextPriorityCountDownAbortedEndsTheProgramWithZero) {
    for (uint16_t key : {ESC, F1, KEY_N}) {
        EXPECT_EXIT(
            {
                pc_key_push(key);
                info_window(5);
                std::exit(99);
            },
            ::testing::ExitedWithCode(0), "");
    }
    // A key pressed during the count-down is seen at the next poll: four
    // tones and four seconds counted, in virtual time.
    EXPECT_EXIT(
        {
            g_key_at_tone = 4;
            g_key_to_push = ESC;
            g_count_from = pc_monotonic_ms();
            std::atexit(report_count);
            info_window(5);
            std::exit(99);
        },
        ::testing::ExitedWithCode(0), "counted 4 tones in 4060 ms");
}

// Unlike message 5, this one returns 1 on another key and keeps its box open; Enter and running
// out both give 0. The seconds shown are ten less the beeps: after 3 beeps 7 are left.
TEST_F(MessageWindow, AbsoluteCountDownAnswersByKey) {
    struct CASE {
        uint16_t key; // 0: none
        int at_tone;  // 0: typed ahead
        int result;
        int tones;
        std::string row6;
    };
    const CASE cases[] = {
        {ESC, 0, 1, 0, "10 Seconds"},      {ENTER, 0, 0, 0, "10 Seconds"},
        {F1, 0, 1, 0, "10 Seconds"},       {ESC, 3, 1, 3, "  7 Seconds  "},
        {ENTER, 5, 0, 5, "  5 Seconds  "}, {0, 0, 0, 10, "  0 Seconds  "},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE("key " + std::to_string(c.key) + " at tone " + std::to_string(c.at_tone));
        // Message 3 opens the box first, as the absolute check always does.
        show(3);
        g_tones = 0;
        // Clears the key of the case before. The last case has no key and would otherwise get the
        // Enter set for beep 5.
        g_key_at_tone = 0;
        if (c.key && c.at_tone == 0) pc_key_push(c.key);
        if (c.key && c.at_tone) {
            g_key_at_tone = c.at_tone;
            g_key_to_push = c.key;
        }
        // Taken after message 3, whose own wait of 2000 ms must not be counted.
        const uint64_t t0 = pc_monotonic_ms();
        std::string out;
        EXPECT_EQ(show(4, &out), c.result);
        EXPECT_EQ(g_tones, c.tones);
        // A second and a tone of 15 ms per second counted, in virtual time.
        EXPECT_EQ(elapsed_since(t0), static_cast<uint64_t>(c.tones) * 1015u);
        EXPECT_EQ(box_row(6), centred(c.row6));
        EXPECT_EQ(attr(BOX_COL + 20, BOX_ROW + 6), 0x5F);
        EXPECT_EQ(pc_key_count(), 0);
        EXPECT_NE(w8->priority, 0) << "the box stays";
        EXPECT_EQ(out, "MDRIVER Will Be Reloaded For ABSOLUTE Node Calling In 10 Seconds Press "
                       "ENTER To Make Call Press Any Key To ABORT\n");
        hide_window(w8);
    }
}

TEST_F(MessageWindow, AbsoluteCountDownRedrawsTheBoxOfTheCheck) {
    show(3);
    EXPECT_EQ(g_pauses, 20);
    expect_frame(0x4F, 0x4E);
    pc_key_push(ENTER);
    EXPECT_EQ(show(4), 0);
    // g_pauses is not cleared in between, so these 20 are the opening by message 3.
    EXPECT_EQ(g_pauses, 20) << "no second opening";
    expect_frame(0x5B, 0x5F);
    expect_lines({{3, "MDRIVER Will Be Reloaded For", 0x5E},
                  {4, "ABSOLUTE Node Calling In", 0x5E},
                  {5, "", 0x5F},
                  {6, "10 Seconds", 0x5F},
                  {7, "Press ENTER To Make Call", 0x5E},
                  {8, "Press Any Key To ABORT", 0x5E}});
    // Row 5 has no text, so expect_lines compares no colour there and the fill is looked at
    // separately.
    EXPECT_EQ(attr(BOX_COL + 1, BOX_ROW + 5), 0x5F); // lwhite fill
}

TEST_F(MessageWindow, NoticeOverAnOpenBoxIsRedrawnWithoutOpening) {
    show(3);
    show(2);
    EXPECT_EQ(g_pauses, 20);
    expect_frame(0x1F, 0x1E);
    expect_lines({{3, "Building Routing File", 0x1E}, {5, "Please Stand By", 0x1E}});
}

TEST_F(MessageWindow, ConfigurationErrorWaitsForAnyKeyAndHides) {
    // Two keys are queued to tell reading one key from emptying the queue.
    pc_key_push(F1);
    pc_key_push(ENTER);
    std::string out;
    EXPECT_EQ(show(11, &out), 0);
    EXPECT_EQ(pc_key_count(), 1) << "only one key is read";
    EXPECT_EQ(w8->priority, 0);
    EXPECT_EQ(cell(BOX_COL, BOX_ROW), 0x7078);
    EXPECT_EQ(out, "An Error Has Occured Reading Your Configuration.  If This Is The First "
                   "Execution Of Rushpoll Please Ignore This Message And Fill In The Proper "
                   "Information\n");
    // Drawn in lwhite on magenta with yellow lines, before it was hidden.
    display_window(w8, BOX_COL, BOX_ROW, 1);
    expect_frame(0x5F, 0x5F);
    expect_lines({{3, "An Error Has Occured Reading", 0x5E},
                  {4, "Your Configuration.  If This", 0x5E},
                  {5, "Is The First Execution Of Rushpoll", 0x5E},
                  {6, "Please Ignore This Message And", 0x5E},
                  {7, "Fill In The Proper Information", 0x5E}});
}

// At exit (message 12 does not return): the box as it stands and the
// console cursor, reported to the parent.
void report_screen() {
    expect_frame(0x4F, 0x4F);
    expect_lines({{3, "The Ending Time You Requested", 0x4E},
                  {4, "With The /T: Parameter", 0x4E},
                  {5, "9:05", 0x4F},
                  {6, "Precedes The Current Time", 0x4E},
                  {7, "14:30", 0x4F},
                  {8, "MDRIVER Cannot Be Started", 0x4E}});
    // Failures noted in the child do not reach the parent's test by themselves, so they are turned
    // into one word, which the parent's pattern checks together with the cursor and the box being
    // shown.
    std::fprintf(stderr, "box %s at=%d,%d shown=%d\n",
                 ::testing::Test::HasFailure() ? "wrong" : "right", con_wherex(), con_wherey(),
                 w8 && w8->priority != 0);
}

// The end at 9:05 lies before the start at 14:30, which gives exit code 5. The report is
// registered before the call because message 12 does not return; 99 would show that it did.
TEST_F(MessageWindow, BadEndingTimeShowsBothTimesAndEndsWithFive) {
    EXPECT_EXIT(
        {
            VARS.e_hr = 9;
            VARS.e_min = 5;
            start.ti_hour = 14;
            start.ti_min = 30;
            std::atexit(report_screen);
            info_window(12);
            std::exit(99);
        },
        ::testing::ExitedWithCode(5), "box right at=80,24 shown=1");
}

TEST_F(MessageWindow, ColoursFollowTheDisplayFoundAtStartUp) {
    // A monochrome card: the colour names become 0, 7 and 15.
    free_window_memory(&w8);
    // The order is that of SetUp: adapter, video, then the window, so that the new window is made
    // for the display just found.
    pc_machine_init(PcAdapter::mda);
    init_video();
    preserve_screen(80, 25);
    create_window(&w8, 40, 10);
    show(2);
    EXPECT_EQ(cell(BOX_COL, BOX_ROW), 0x0FC9);
    EXPECT_EQ(box_row(3), centred("Building Routing File"));
    EXPECT_EQ(attr(BOX_COL + 20, BOX_ROW + 3), 0x07);
    EXPECT_EQ(attr(BOX_COL + 20, BOX_ROW + 1), 0x0F);
}

// With the window freed nothing is drawn, but the text is still printed, Enter still answers the
// count-down and the results stay the same.
TEST_F(MessageWindow, WithoutTheWindowMessagesStillRunTheirCourse) {
    free_window_memory(&w8);
    pc_key_push(ENTER);
    std::string out;
    EXPECT_EQ(show(4, &out), 0);
    EXPECT_EQ(out.substr(0, 12), "MDRIVER Will");
    EXPECT_EQ(show(3), 0);
    EXPECT_EQ(cell(BOX_COL, BOX_ROW), 0x7078);
    // Makes the window again, so that the test ends with one in place, as SetUp left it.
    create_window(&w8, 40, 10);
}

} // namespace
