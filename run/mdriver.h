// The MDRIVER runs of a crash-call run: one or more per priority, G_UNPAK.BAT
// after received mail, then the absolute phase; the logs are put back at the
// end.
#pragma once

#include <string>

// Starts MDRIVER for every tagged priority in turn (reconsolidation loop when
// DO_RECON is yes, else the plain loop), then calls comb_gtnd. Ends the
// program with 0 when the run's time has expired or a count-down is aborted,
// with 3 when MDRIVER cannot be started.
void run_mdriv();
// Moves VARS.PRIORITY to the next priority some entry has, counts down
// (message 5) and rewrites the CALL WINDOWS block for it: the number of node
// lines written.
int edit_level();
// MDRIVER's argument text for the current priority; `recon` adds "/G". An
// empty closing time adds no word.
std::string mdriver_args(bool recon);
