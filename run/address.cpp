/*
 * Builds net/node text from the fixed three-character fields and zero-pads short ones in place.
 */
#include "run/address.h"

std::string node_address(const NODE_ENTRY &e) {
    return std::string(e.net, 3) + "/" + std::string(e.node, 3);
}

bool pad_address_part(char part[3]) {
    int digits = 0;
    while (digits < 3 && part[digits] >= '0' && part[digits] <= '9')
        ++digits;
    if (digits == 0 || digits == 3) return false;
    for (int i = digits; i < 3; ++i)
        if (part[i] != ' ') return false;
    // Saved first because the loop overwrites part: "4  " gives two zeros, then typed[0].
    const char typed[2] = {part[0], part[1]};
    for (int i = 0; i < 3; ++i)
        part[i] = i < 3 - digits ? '0' : typed[i - (3 - digits)];
    return true;
}
