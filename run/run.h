// A crash-call run: the five steps in their fixed order.
#pragma once

// figure_times, build_rte, run_mdriv, kill_rte, run_mdist. Needs at least
// one tagged, non-empty node entry.
void run_all();
