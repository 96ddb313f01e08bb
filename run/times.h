// Time planning: the closing time of every tagged priority and of the run.
#pragma once

#include <cstdint>

#include "config/config.h"

// Reads `start` again and starts the run's clock (pc_run_clock_start) with it, fills END_TIME[1..9]
// and `end` from MAXTIME and TIME_OPTN. Needs at least one tagged entry. Ends the program through
// message 12 when the ending time of the run has already passed.
void figure_times();

// A priority byte that is no digit 1 to 9 (blank, or damaged in the file)
// is taken as "1", in the entry itself.
char fix_priority(NODE_ENTRY &e);
// The closing time of priority `pri` (a digit's character code); "" for a
// priority outside 1 to 9.
const char *closing_time(int pri);

// Whether the time of day h:m has passed at `now_ms` of the run's clock
// (pc_run_clock_ms), that is its minute is over; 24:00 has passed at 00:01
// of the next day.
bool time_passed(int64_t now_ms, int h, int m);
// The seconds until h:m has passed on the run's clock; 0 once it has.
long seconds_until_passed(int h, int m);
