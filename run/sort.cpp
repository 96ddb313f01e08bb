/*
 * Sorts CONFIG.NODE in place with a bubble sort over whole 21-byte records. Each order supplies
 * only a test for a wrongly placed pair. Orders 2 to 4 put a temporary mark into empty entries to
 * steer them to the end, then take it out. Arrays kept by entry index elsewhere are not moved
 * along.
 */
#include "run/sort.h"

#include <cstring>

#include "config/config.h"

namespace {

using Entry = NODE_ENTRY;

// Whole entry texts as unsigned bytes, up to the end of the text.
int compare_text(const Entry &a, const Entry &b) {
    const auto *x = reinterpret_cast<const unsigned char *>(&a);
    const auto *y = reinterpret_cast<const unsigned char *>(&b);
    for (size_t i = 0; i < 21; ++i) {
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
        // Reached only while both texts are equal, so a text that ends first has already compared
        // lower.
        if (x[i] == 0) break;
    }
    return 0;
}

template <typename OutOfOrder> void bubble(OutOfOrder out_of_order) {
    int notsorted = 1;
    const int number = 39;
    while (notsorted == 1) {
        notsorted = 0;
        for (int i = 0; i < number; ++i) {
            // The test must be strict: if it held for equal entries, they would be swapped in
            // every pass and the loop would not end.
            if (!out_of_order(CONFIG.NODE[i], CONFIG.NODE[i + 1])) continue;
            char SORT[22];
            std::memcpy(SORT, &CONFIG.NODE[i], 21);
            std::memcpy(&CONFIG.NODE[i], &CONFIG.NODE[i + 1], 21);
            std::memcpy(&CONFIG.NODE[i + 1], SORT, 21);
            notsorted = 1;
        }
    }
}

} // namespace

void sort(int opt) {
    switch (opt) {
    case 1: bubble([](const Entry &a, const Entry &b) { return compare_text(a, b) < 0; }); break;
    case 2:
        // A blank sorts before the digits and 'A' after them, so the empty entries end up behind
        // the numbered nets.
        for (Entry &e : CONFIG.NODE)
            if (e.net[0] == ' ') e.net[0] = 'A';
        bubble([](const Entry &a, const Entry &b) { return compare_text(a, b) > 0; });
        for (Entry &e : CONFIG.NODE)
            if (e.net[0] == 'A') e.net[0] = ' ';
        break;
    case 3:
    case 4: {
        // '0' lies below '1' for the descending order and 'A' above '9' for the ascending one, so
        // both marks sort last. Empty entries come out with priority '1', whatever they held
        // before.
        const char mark = opt == 3 ? '0' : 'A';
        for (Entry &e : CONFIG.NODE)
            if (e.net[0] == ' ') e.priority = mark;
        if (opt == 3)
            bubble([](const Entry &a, const Entry &b) {
                return static_cast<unsigned char>(a.priority) <
                       static_cast<unsigned char>(b.priority);
            });
        else
            bubble([](const Entry &a, const Entry &b) {
                return static_cast<unsigned char>(a.priority) >
                       static_cast<unsigned char>(b.priority);
            });
        for (Entry &e : CONFIG.NODE)
            if (e.net[0] == ' ') e.priority = '1';
        break;
    }
    default: break;
    }
}
