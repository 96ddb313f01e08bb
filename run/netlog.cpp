#include "run/netlog.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "config/config.h"
#include "pc/console.h"
#include "pc/dos.h"
#include "run/callblock.h"
#include "run/daylog.h"
#include "run/files.h"

namespace {

// The partner line's address at `offset`, net and node text joined.
void untag(const char *BUFFER, size_t offset) {
    if (std::strlen(BUFFER) < offset) return;
    char TMPBUF1[10] = {}, TMPBUF2[30] = {};
    if (std::sscanf(BUFFER + offset, "%3s/%3s", TMPBUF1, TMPBUF2) != 2) return;
    std::strcat(TMPBUF1, TMPBUF2);
    // A net or node shorter than three characters leaves a shorter key,
    // which no entry's six characters equal.
    if (std::strlen(TMPBUF1) != 6) return;
    for (int k = 0; k < 40; ++k) {
        if (std::memcmp(CONFIG.NODE[k].net, TMPBUF1, 6) != 0 || VARS.USED[k] != 1) continue;
        VARS.USED[k] = 0;
        --TOT_TAG;
    }
}

bool label_at(const char *BUFFER, size_t offset, const char *label) {
    return std::strlen(BUFFER) >= offset &&
           strnicmp_(BUFFER + offset, label, static_cast<int>(std::strlen(label))) == 0;
}

} // namespace

void read_gtnetlog() {
    dosdate_t datebuf;
    dos_getdate(&datebuf);
    const std::string path = VARS.GTP + "GTNET.LOG";
    DosFile GTNFILE(dos_fopen(path, "rt"));
    if (!GTNFILE) {
        err_sound();
        con_textcolor(12);
        con_cprintf("\r\nERROR! Unable to Open %s\n\n\r", upper(path).c_str());
        dos_exit(2);
    }
    DOSFILE *f = GTNFILE.get();

    char BUFFER[120];
    bool today = false;
    while (dos_fgets(BUFFER, 119, f)) {
        int month = 0, day = 0;
        if (std::sscanf(BUFFER, "%2d-%2d", &month, &day) == 2 && month == datebuf.month &&
            day == datebuf.day) {
            today = true;
            break;
        }
    }
    if (!today) return;

    // A line that ends the file without a line end is not examined.
    while (!dos_feof(f)) {
        if (label_at(BUFFER, 14, "ANSWER")) {
            if (dos_fgets(BUFFER, 119, f) && label_at(BUFFER, 16, "ACCEPT ID:")) untag(BUFFER, 27);
        } else if (label_at(BUFFER, 14, "CONNECT")) {
            if (dos_fgets(BUFFER, 119, f) && label_at(BUFFER, 16, "HOST ID:")) untag(BUFFER, 25);
        }
        if (!dos_fgets(BUFFER, 119, f)) break;
    }
}
