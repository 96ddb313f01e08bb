#include "run/ezconfig.h"

#include <cstdio>
#include <cstring>

#include "config/config.h"
#include "pc/dos/dos.h"

namespace {

// net "/" node with three characters each.
bool is_address(const char *w) {
    return std::strlen(w) == 7 && w[3] == '/';
}

} // namespace

int auto_config() {
    DosFile RTEFILE(dos_fopen(VARS.GTP + cfg_name(CONFIG.RTE_NAME, sizeof CONFIG.RTE_NAME), "rt"));
    if (!RTEFILE) return 255;

    char BUFFER[80];
    char BUFFER1[8];
    int FOUND = 0;
    int ALL_DONE = 0;
    while (dos_fgets(BUFFER, 79, RTEFILE.get())) {
        if (std::strncmp(BUFFER, "BAG CONSOLIDATION", 17) != 0) continue;
        FOUND = 1;
        while (ALL_DONE < 40 && dos_fgets(BUFFER, 79, RTEFILE.get())) {
            if (std::strncmp(BUFFER, "END", 3) == 0) break;
            // A line whose first word is no address (blank, short net or
            // node) would make an entry of whatever the buffer held: skip it.
            if (std::sscanf(BUFFER, "%7s", BUFFER1) != 1 || !is_address(BUFFER1)) continue;
            char entry[21];
            std::snprintf(entry, sizeof entry, "%c%c%c%c%c%c             1", BUFFER1[0], BUFFER1[1],
                          BUFFER1[2], BUFFER1[4], BUFFER1[5], BUFFER1[6]);
            std::memcpy(&CONFIG.NODE[ALL_DONE], entry, 21);
            ++ALL_DONE;
        }
        break;
    }
    return FOUND ? 0 : 254;
}
