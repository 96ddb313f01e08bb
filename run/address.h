// Node addresses as the sysop writes them: net/node, three characters each.
#pragma once

#include <string>

#include "config/config.h"

// "123/456" for the entry's net and node text.
std::string node_address(const NODE_ENTRY &e);
// A net or node text typed shorter than three digits ("4  ", "12 ") gets
// its leading zeros ("004", "012"): true when it changed. Anything else (three
// characters already, blanks first, which the DOS editor's empty entry
// begins with, or other characters) is left as it is.
bool pad_address_part(char part[3]);
