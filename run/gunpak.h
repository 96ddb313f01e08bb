// G_UNPAK.BAT, run after MDRIVER has received mail: where it is found and
// its run.
#pragma once

#include <string>
#include <vector>

// The host path of G_UNPAK.BAT, looked for without regard to case in the
// mail drive's directory (the current directory during a run), the GT Power
// directory, the directories of PATH and, when RUSHPOLL_DOS_ENV hands PATH
// to DOS programs, its DOS directories through the drive mapping; "" when
// it is in none. `looked`, when given, gets each directory looked in.
std::string find_gunpak(std::vector<std::string> *looked);
// The directories `looked` lists, as one text ("A, B, C").
std::string gunpak_places(const std::vector<std::string> &looked);
// Runs it as the command interpreter would (a host program directly, a DOS
// one in DOSBox) and returns its exit code; -1 when it was not found or did
// not start, after a console line that says where it was looked for or why
// it did not start. The run goes on either way.
int run_gunpak();
