// How often a run started each of GT Power's programs, for the report.
#pragma once

struct RUN_TALLY {
    int mdriver = 0; // MDRIVER starts
    int gunpak = 0;  // G_UNPAK.BAT runs
    int mdist = 0;   // MDIST runs
};
inline RUN_TALLY TALLY;
