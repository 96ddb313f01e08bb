// Name services shared by the DOS modules: case-free lookup of one name in
// a host directory and joining host paths.
#pragma once
#include <string>

// The entry of host directory `dir` ("" = current directory) that is
// `name` without regard to case; an exact spelling wins, then the first in
// name order. Empty when there is none.
std::string dos_lookup_name_(const std::string &dir, const std::string &name);
// `dir` + "/" + `name`, with "" meaning the current directory.
std::string dos_join_(const std::string &dir, const std::string &name);
// ASCII case-free equality.
bool dos_same_name_(const std::string &a, const std::string &b);
