// The program's top level: start-up, command line, the decision and the run.
#pragma once

#include <string>

inline constexpr const char *RUSHPOLL_VERSION = "Rushpoll 1.43.5";

int rushpoll_main(int argc, char **argv);

// What the command line asked for (the state local to main).
struct StartState {
    int AUTOMATED = 0;
    int BADTIME = 0;
    int NODE_ARGS = 0; // node arguments given
};

// What is plainly mistyped in one argument (a long option with one dash,
// a /T that is no time, /C with a number outside 1 to 9, a node with more
// than three digits or a letter other than A after it); "" when nothing.
std::string argument_mistake(const char *arg);
// Step 4: applies the arguments in order to the globals. Stops early only
// through the fatal ends of the forms (message 12).
void apply_arguments(int argc, char **argv, StartState *st);
// The decision's guard: at least one tagged entry is non-empty.
bool any_tagged_node();
