// DOS names: the 8.3 rule, DOS's upper case, and the case-free lookup of
// one name in a host directory. The names ending in "_" serve the DOS
// modules only.
#pragma once
#include <string>
#include <string_view>

// A name DOS holds as it is: 1-8 characters, then at most one dot and 0-3
// more ("ABC." is the name ABC with an empty extension); no blank, control
// character, DEL or character DOS reserves. Code page characters
// (128-255) belong to names as letters do.
bool dos_83_name(std::string_view name);
// A name as DOS keeps it: a-z in upper case, every other byte as it is.
char dos_upper(char c);
std::string dos_upper(std::string s);

// The entry of host directory `dir` ("" = current directory) that is
// `name` without regard to case; an exact spelling wins, then the first in
// name order. Empty when there is none.
std::string dos_lookup_name_(const std::string &dir, const std::string &name);
// `dir` + "/" + `name`, with "" meaning the current directory.
std::string dos_join_(const std::string &dir, const std::string &name);
// Equality without regard to case (dos_upper).
bool dos_same_name_(const std::string &a, const std::string &b);
