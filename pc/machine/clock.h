// One clock for the whole program: the time of day and the date from the
// wall clock (local time), durations and waits from the monotonic clock.
// Tests replace it with a virtual clock whose waits move time on at once.
#pragma once
#include <cstdint>

struct PcDateTime {
    int year, month, day; // 1980.., 1..12, 1..31
    int hour, minute, second, hundredths;
};

PcDateTime pc_now();
uint64_t pc_monotonic_ms();
// Waits without using the CPU; the screen is brought up to date first, and
// again at once whenever the host wakes the wait (a resize). The wait checks
// (pc_wait_check_add) run before it and after every wake.
void pc_sleep_ms(long ms);

// The run's own clock. It starts at the time of day `ms_of_day` (read by
// the caller just before) and moves on by the larger of what the monotonic
// clock and the wall clock have counted since, the wall clock in UTC and
// with every backward step taken out. So a clock set back, or a change to
// or from daylight saving time, neither stretches nor cuts the run, while a
// clock set forward moves the run on with it.
void pc_run_clock_start(int64_t ms_of_day);
// The run's clock in milliseconds after the midnight that began the run's
// first day (past 24 hours once the run goes on after midnight). Without a
// run clock: the time of day now.
int64_t pc_run_clock_ms();
bool pc_run_clock_on();

// Tests: a virtual clock starting at `start`; pc_sleep_ms advances it.
// Changing the clock source stops the run clock.
void pc_clock_virtual(const PcDateTime &start);
void pc_clock_advance_ms(long ms);
// Sets the virtual wall clock on (or back) by `ms`; the monotonic clock
// does not move.
void pc_clock_step_ms(long ms);
void pc_clock_real();
