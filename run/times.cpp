/*
 * Works out when each priority's call window closes and when the run ends, and answers whether
 * such a time has passed. figure_times comes first: it sets start, starts the run clock and fills
 * END_TIME, which closing_time hands out. The two functions at the end share one rule, that a time
 * has passed only when its minute is over.
 */
#include "run/times.h"

#include <cstdio>

#include "messages/messages.h"
#include "pc/machine/clock.h"

namespace {

// The closing time `tot_min` minutes after `start`, capped by the ending
// time of the run and by midnight.
void convert(int tot_min, char *text, TIME_OF_DAY *t) {
    // From 22:50, 90 minutes give hour 23 and minute 80, carried to 24:20. With an ending time of
    // 23:30 that becomes 23:30, with 24:00 it becomes 24:00.
    int hour = start.ti_hour + tot_min / 60;
    int minute = start.ti_min + tot_min % 60;
    if (minute >= 60) {
        ++hour;
        minute -= 60;
    }
    if (hour > VARS.e_hr || (hour == VARS.e_hr && minute > VARS.e_min)) {
        hour = VARS.e_hr;
        minute = VARS.e_min;
    }
    if (hour >= 24) {
        hour = 24;
        minute = 0;
    }
    // An odd "/T:" minute could make the text longer than HH:MM.
    char buf[24];
    std::snprintf(buf, sizeof buf, "%02d:%02d", hour, minute);
    std::snprintf(text, 6, "%.5s", buf);
    t->ti_hour = static_cast<unsigned char>(hour);
    t->ti_min = static_cast<unsigned char>(minute);
}

void set_end_once(const TIME_OF_DAY &t) {
    // 00:00 stands for not yet set. Callers go from priority 9 down, and the highest closes last,
    // so the first time stored is the latest one.
    if (end.ti_hour == 0 && end.ti_min == 0) {
        end.ti_hour = t.ti_hour;
        end.ti_min = t.ti_min;
    }
}

} // namespace

// Corrects the entry itself, so later code can compare its priority directly.
char fix_priority(NODE_ENTRY &e) {
    if (e.priority < '1' || e.priority > '9') e.priority = '1';
    return e.priority;
}

// pri is the digit character, not its value. The pointer leads into END_TIME, so its text changes
// when the times are figured again.
const char *closing_time(int pri) {
    if (pri < '1' || pri > '9') return "";
    return END_TIME[pri - '0'];
}

void figure_times() {
    gettime(&start);
    // Milliseconds since midnight: 10:15:30.25 gives 36930250.
    pc_run_clock_start(((start.ti_hour * 60LL + start.ti_min) * 60 + start.ti_sec) * 1000 +
                       start.ti_hund * 10);
    if (start.ti_hour > VARS.e_hr || (start.ti_hour == VARS.e_hr && start.ti_min >= VARS.e_min))
        info_window(12);

    int PRIORITIES[10] = {};
    int num_pri = 0;
    for (int k = 0; k < 40; ++k) {
        int p = fix_priority(CONFIG.NODE[k]) - '0';
        if (VARS.USED[k] == 1 && !PRIORITIES[p]) {
            PRIORITIES[p] = 1;
            ++num_pri;
        }
    }

    const int MAXTIME = cfg_number(CONFIG.MAXTIME, sizeof CONFIG.MAXTIME);
    TIME_OF_DAY t{};
    switch (CONFIG.TIME_OPTN[0]) {
    case '1': {
        // Without a tagged priority the division below would be by zero.
        if (num_pri == 0) return;
        const int min_each = MAXTIME / num_pri;
        int min_left = MAXTIME % num_pri;
        for (int p = 9; p >= 1; --p) {
            if (!PRIORITIES[p]) continue;
            int tot_min = min_each * num_pri;
            --num_pri;
            // Spare minutes go one each to the higher priorities. 101 minutes over three
            // priorities give 33 each and 2 left, so they close after 101, 67 and 33 minutes.
            if (min_left > 0) {
                tot_min += min_left;
                --min_left;
            }
            convert(tot_min, END_TIME[p], &t);
            set_end_once(t);
        }
        break;
    }
    case '2':
        for (int p = 9; p >= 1; --p) {
            if (!PRIORITIES[p]) continue;
            // Each priority gets the full MAXTIME: 30 minutes and three priorities close after 90,
            // 60 and 30.
            const int tot_min = MAXTIME * num_pri;
            --num_pri;
            convert(tot_min, END_TIME[p], &t);
            set_end_once(t);
        }
        break;
    case '3': {
        char text[6];
        convert(MAXTIME, text, &t);
        for (int p = 9; p >= 1; --p)
            std::snprintf(END_TIME[p], 6, "%s", text);
        // One window for all priorities, so the end is set outright, even over an earlier value.
        end.ti_hour = t.ti_hour;
        end.ti_min = t.ti_min;
        break;
    }
    default: break;
    }
}

bool time_passed(int64_t now_ms, int h, int m) {
    // Whole minutes are compared: 10:30 has not passed at 10:30:59 but has at 10:31:00.
    return now_ms / 60000 > h * 60LL + m;
}

long seconds_until_passed(int h, int m) {
    // The extra minute matches time_passed. Rounding up keeps a wait from ending early: 500 ms
    // left give 1 second, not 0.
    const int64_t left_ms = (h * 60LL + m + 1) * 60000 - pc_run_clock_ms();
    return left_ms > 0 ? static_cast<long>((left_ms + 999) / 1000) : 0;
}
