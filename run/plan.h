// --plan: what a run with the same arguments would do, from the run's own
// code: the tagged nodes by priority with their call windows, the absolute
// nodes and their bags, the rushpoll.dat the first MDRIVER start reads and
// that start's command line. Writes nothing and starts nothing.
#pragma once

#include <string>

// The plan's text. Needs at least one tagged node; moves the run's globals
// as the run's first steps do. Ends the program as the run would: 5 when the
// ending time has passed (message 12), 2 when the routing file cannot be
// opened.
std::string plan_text();
// The plan on standard output.
void print_plan();
