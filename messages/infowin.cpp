// The numbered message windows: notices while a run prepares, the ten-second
// count-downs before MDRIVER starts, time-expired notices, the fatal notice
// for an ending time in the past.
#include "messages/messages.h"

#include <cstdio>
#include <string>

#include "config/config.h"
#include "pc/dos/console.h"
#include "pc/dos/dos.h"
#include "pc/face/transcript.h"
#include "window/keyboard.h"
#include "window/video.h"
#include "window/vscreen.h"
#include "window/window.h"

WINDOW *w8 = nullptr;
void (*info_tone_observer_)(unsigned hz, unsigned ms) = nullptr;

namespace {

int g_broken_off = 0; // see info_window_broken_off

// The window keeps pointing at these after a message returns.
BORDER b8;
COLORS c8;

constexpr const char TITLE[] = "Rushpoll 1.43.5 \xE1";
constexpr unsigned ENTER = 0x1C0D;
constexpr int COUNT_ROW = 6;

// How a message ends.
enum class ENDING {
    at_once,     // return; the box stays
    wait,        // wait `seconds`; the box stays
    countdown_4, // absolute re-call count-down; the box stays
    countdown_5, // next-priority count-down; the box is hidden
    any_key,     // wait for a key; the box is hidden
    bad_time,    // end the program with 5; the box stays
};

// What a formatted line shows.
enum class FILL { none, priority, end_time, start_time };

struct MSG_LINE {
    int row;
    const char *text; // the text, or the format for `fill`
    bool white;       // lwhite instead of yellow
    FILL fill;
};

// Colours are the colour names, read when the message is drawn (they depend
// on the display found by init_video).
struct MESSAGE {
    int number;
    const unsigned char *border_fc;
    const unsigned char *fill_fc;
    const unsigned char *bc; // background of border, interior and lines
    MSG_LINE lines[6];
    ENDING ending;
    int seconds;
};

const MESSAGE MESSAGES[] = {
    {2,
     &lwhite,
     &yellow,
     &blue,
     {{3, "Building Routing File", false, FILL::none}, {5, "Please Stand By", false, FILL::none}},
     ENDING::at_once,
     0},
    {3,
     &lwhite,
     &yellow,
     &red,
     {{3, "Checking For ABSOLUTE Nodes", false, FILL::none},
      {5, "Please Stand By", false, FILL::none}},
     ENDING::wait,
     2},
    {4,
     &lcyan,
     &lwhite,
     &magenta,
     {{3, "MDRIVER Will Be Reloaded For", false, FILL::none},
      {4, "ABSOLUTE Node Calling In", false, FILL::none},
      {6, "10 Seconds", true, FILL::none},
      {7, "Press ENTER To Make Call", false, FILL::none},
      {8, "Press Any Key To ABORT", false, FILL::none}},
     ENDING::countdown_4,
     0},
    {5,
     &lwhite,
     &yellow,
     &red,
     {{3, "Preparing To Call Priority", false, FILL::none},
      {4, " %c ", true, FILL::priority},
      {5, "Nodes In", false, FILL::none},
      {6, "10 Seconds", true, FILL::none},
      {7, "Press ENTER To Make Call", false, FILL::none},
      {8, "Any Other Key To ABORT/EXIT", false, FILL::none}},
     ENDING::countdown_5,
     0},
    {6,
     &lwhite,
     &yellow,
     &red,
     {{3, "Configured Time", false, FILL::none}, {6, "Has Expired", false, FILL::none}},
     ENDING::wait,
     5},
    {7,
     &lwhite,
     &yellow,
     &green,
     {{3, "Please StandBy", false, FILL::none},
      {4, "Searching GTNET.LOG For", false, FILL::none},
      {5, "Any NET/NODE That Has Not ", false, FILL::none},
      {6, "Been Connected With Today", false, FILL::none}},
     ENDING::at_once,
     0},
    {8,
     &lwhite,
     &yellow,
     &blue,
     {{3, "All Configured NET/NODEs", false, FILL::none},
      {4, "Appear To Have Been Connected", false, FILL::none},
      {5, "With Today.  No Outbound Calls", false, FILL::none},
      {6, "Need To Be Generated At This Time", false, FILL::none}},
     ENDING::at_once,
     0},
    {9,
     &lwhite,
     &yellow,
     &red,
     {{3, "This Priorities Configured", false, FILL::none},
      {6, "Time Has Expired", false, FILL::none}},
     ENDING::wait,
     3},
    {11,
     &lwhite,
     &lwhite,
     &magenta,
     {{3, "An Error Has Occured Reading", false, FILL::none},
      {4, "Your Configuration.  If This", false, FILL::none},
      {5, "Is The First Execution Of Rushpoll", false, FILL::none},
      {6, "Please Ignore This Message And", false, FILL::none},
      {7, "Fill In The Proper Information", false, FILL::none}},
     ENDING::any_key,
     0},
    {12,
     &lwhite,
     &lwhite,
     &red,
     {{3, "The Ending Time You Requested", false, FILL::none},
      {4, "With The /T: Parameter", false, FILL::none},
      {5, "%d:%02d", true, FILL::end_time},
      {6, "Precedes The Current Time", false, FILL::none},
      {7, "%d:%02d", true, FILL::start_time},
      {8, "MDRIVER Cannot Be Started", false, FILL::none}},
     ENDING::bad_time,
     0},
};

const MESSAGE *find_message(int opt) {
    for (const MESSAGE &m : MESSAGES)
        if (m.number == opt) return &m;
    return nullptr;
}

std::string line_text(const MSG_LINE &l) {
    char buf[48];
    switch (l.fill) {
    case FILL::priority:
        std::snprintf(buf, sizeof buf, " %c ", static_cast<char>(VARS.PRIORITY));
        break;
    case FILL::end_time: std::snprintf(buf, sizeof buf, "%d:%02d", VARS.e_hr, VARS.e_min); break;
    case FILL::start_time:
        std::snprintf(buf, sizeof buf, "%d:%02d", start.ti_hour, start.ti_min);
        break;
    case FILL::none: return l.text;
    }
    return buf;
}

std::string trimmed(const std::string &s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The box's lines for the event log (and, without a terminal, where it is
// never seen, for standard output).
void log_message(const MESSAGE &m) {
    std::string out;
    for (const MSG_LINE &l : m.lines) {
        if (l.text == nullptr) break;
        std::string t = trimmed(line_text(l));
        if (t.empty()) continue;
        if (!out.empty()) out += ' ';
        out += t;
    }
    transcript_line(out);
}

void draw(const MESSAGE &m) {
    const int bc = *m.bc;
    border_window(w8, &b8, 'd', 'd', *m.border_fc, bc);
    clear_window(w8, &c8, *m.fill_fc, bc, -1);
    w_prints(w8, -1, 1, lwhite, bc, TITLE);
    for (const MSG_LINE &l : m.lines) {
        if (l.text == nullptr) break;
        w_prints(w8, -1, l.row, l.white ? lwhite : yellow, bc, line_text(l).c_str());
    }
}

// The count-down's beep: 2000 Hz for 15 milliseconds.
void beep() {
    if (info_tone_observer_) info_tone_observer_(2000, 15);
    con_sound(2000);
    con_delay(15);
    con_nosound();
}

// Ten seconds, polling the keyboard once per second. Returns the key that
// broke it off, or Enter when it ran out.
unsigned count_down(const MESSAGE &m) {
    for (int n = 10; n > 0; --n) {
        if (bios_kbd(1) != -1) {
            const unsigned key = static_cast<unsigned>(bios_kbd(0)) & 0xFFFF;
            curs(1);
            return key;
        }
        char buf[24];
        std::snprintf(buf, sizeof buf, "  %d Seconds  ", n - 1);
        if (w8) w_prints(w8, -1, COUNT_ROW, lwhite, *m.bc, buf);
        beep();
        con_sleep(1);
    }
    return ENTER;
}

} // namespace

int info_window_broken_off() {
    return g_broken_off;
}

void info_window_forget_() {
    g_broken_off = 0;
}

int info_window(int opt) {
    curs(0);
    const MESSAGE *m = find_message(opt);
    if (m == nullptr) {
        curs(1);
        return 0;
    }
    // Without the message window (the screen was never prepared) the
    // message still runs its course, unseen.
    if (w8) {
        draw(*m);
        if (m->ending != ENDING::countdown_4) explode_window(w8, 20, 6, -1, 0.01, 1);
    }
    log_message(*m);

    switch (m->ending) {
    case ENDING::at_once: break;
    case ENDING::wait: con_sleep(static_cast<unsigned>(m->seconds)); break;
    case ENDING::countdown_4:
        if (count_down(*m) != ENTER) {
            g_broken_off = opt;
            curs(1);
            return 1;
        }
        break;
    case ENDING::countdown_5:
        // Any key but Enter ends the run where it stands.
        if (count_down(*m) != ENTER) {
            g_broken_off = opt;
            dos_exit(0);
        }
        if (w8) hide_window(w8);
        break;
    case ENDING::any_key:
        bios_kbd(0);
        if (w8) hide_window(w8);
        break;
    case ENDING::bad_time:
        curs(1);
        con_gotoxy(80, 24);
        dos_exit(5);
    }
    curs(1);
    return 0;
}
