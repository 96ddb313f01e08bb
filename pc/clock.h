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
// Waits without using the CPU; the screen is brought up to date first.
void pc_sleep_ms(long ms);

// Tests: a virtual clock starting at `start`; pc_sleep_ms advances it.
void pc_clock_virtual(const PcDateTime &start);
void pc_clock_advance_ms(long ms);
void pc_clock_real();
