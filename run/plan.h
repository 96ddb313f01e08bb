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
// What the run will need and where it is (MDRIVER, MDIST, G_UNPAK.BAT,
// DOSBox for DOS programs, the mail drive), each missing one named; *code
// becomes the code the run would end with for it (3), else it stays.
std::string plan_needs(int *code);
// The plan and its needs on standard output; the code the run would end
// with: 3 when a program it must start cannot start, else 0.
int print_plan();
