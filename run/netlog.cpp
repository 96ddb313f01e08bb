#include "run/netlog.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "config/config.h"
#include "pc/dos/console.h"
#include "pc/dos/dos.h"
#include "run/callblock.h"
#include "run/daylog.h"
#include "run/files.h"

namespace {

bool is_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// scanf's "%2d": blanks skipped, then at most two characters of an optional
// sign and digits, at least one digit.
bool scan_2d(const char *&p, int *value) {
    while (is_space(*p))
        ++p;
    int width = 2, sign = 1;
    if (*p == '-' || *p == '+') {
        sign = *p++ == '-' ? -1 : 1;
        --width;
    }
    if (!is_digit(*p)) return false;
    int v = 0;
    for (; width > 0 && is_digit(*p); --width)
        v = v * 10 + (*p++ - '0');
    *value = sign * v;
    return true;
}

// The date at the head of a line, read as sscanf(line, "%2d-%2d") would.
bool line_date(const char *line, int *month, int *day) {
    const char *p = line;
    // GT Power's own "MM-DD" first; anything else goes the long way.
    if (is_digit(p[0]) && is_digit(p[1]) && p[2] == '-' && is_digit(p[3]) && is_digit(p[4])) {
        *month = (p[0] - '0') * 10 + (p[1] - '0');
        *day = (p[3] - '0') * 10 + (p[4] - '0');
        return true;
    }
    // A line of blanks and then no digit or sign is no date.
    while (*p == ' ')
        ++p;
    if (!is_digit(*p) && *p != '-' && *p != '+' && !is_space(*p)) return false;
    if (!scan_2d(p, month) || *p != '-') return false;
    ++p;
    return scan_2d(p, day);
}

// scanf's "%3s": blanks skipped, then one to three characters up to a blank.
size_t scan_3s(const char *&p, char *out) {
    while (is_space(*p))
        ++p;
    size_t n = 0;
    while (n < 3 && *p && !is_space(*p))
        out[n++] = *p++;
    return n;
}

// The tagged entries' keys, as the scan looks them up.
struct Tagged {
    uint64_t key[40];
    int count = 0;
    bool first[256] = {}; // the first characters of the keys
    void add(uint64_t k) {
        key[count++] = k;
        first[k & 0xFF] = true;
    }
};

uint64_t key_of(const char *six) {
    uint64_t k = 0;
    std::memcpy(&k, six, 6);
    return k;
}

// The partner line's address at `offset`, read as "%3s/%3s" and joined: a
// net or node shorter than three characters leaves a shorter key, which no
// entry's six characters equal ("%3s" takes "/" as a character, so that
// "12/345" fails too). Every entry of the node loses its tag.
void untag(const char *BUFFER, size_t len, size_t offset, Tagged &tagged) {
    if (len < offset) return;
    const char *p = BUFFER + offset;
    while (is_space(*p))
        ++p;
    // No tagged key begins so: nothing to read further.
    if (!tagged.first[static_cast<unsigned char>(*p)]) return;
    char six[6];
    if (scan_3s(p, six) != 3 || *p != '/') return;
    ++p;
    if (scan_3s(p, six + 3) != 3) return;
    const uint64_t key = key_of(six);
    bool found = false;
    for (int i = 0; i < tagged.count; ++i)
        if (tagged.key[i] == key) {
            tagged.key[i--] = tagged.key[--tagged.count];
            found = true;
        }
    if (!found) return;
    for (int k = 0; k < 40; ++k) {
        if (key_of(CONFIG.NODE[k].net) != key || VARS.USED[k] != 1) continue;
        VARS.USED[k] = 0;
        --TOT_TAG;
    }
}

// The label at `offset`, in upper case, without regard to case.
bool label_at(const char *BUFFER, size_t len, size_t offset, std::string_view label) {
    if (len < offset || len - offset < label.size()) return false;
    for (size_t i = 0; i < label.size(); ++i) {
        char c = BUFFER[offset + i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != label[i]) return false;
    }
    return true;
}

} // namespace

void read_gtnetlog() {
    dosdate_t datebuf;
    dos_getdate(&datebuf);
    const std::string path = VARS.GTP + "GTNET.LOG";
    DosFile GTNFILE(dos_fopen(path, "rt"));
    if (!GTNFILE) {
        const int e = errno;
        err_sound();
        con_textcolor(12);
        con_cprintf("\r\nERROR! Unable to Open %s\n\n\r", shown_path(path).c_str());
        say_reason(path, e);
        dos_exit(2);
    }
    DOSFILE *f = GTNFILE.get();

    char BUFFER[120];
    bool today = false;
    while (dos_fgets(BUFFER, 119, f)) {
        int month = 0, day = 0;
        if (line_date(BUFFER, &month, &day) && month == datebuf.month && day == datebuf.day) {
            today = true;
            break;
        }
    }
    Tagged tagged;
    for (int k = 0; k < 40; ++k)
        if (VARS.USED[k] == 1) tagged.add(key_of(CONFIG.NODE[k].net));
    // Once no tag is left the rest of the log cannot change anything.
    if (today) {
        // A line that ends the file without a line end is not examined.
        size_t len = std::strlen(BUFFER);
        while (tagged.count > 0 && !dos_feof(f)) {
            if (label_at(BUFFER, len, 14, "ANSWER")) {
                len = static_cast<size_t>(dos_fgetline(BUFFER, 119, f));
                if (label_at(BUFFER, len, 16, "ACCEPT ID:")) untag(BUFFER, len, 27, tagged);
            } else if (label_at(BUFFER, len, 14, "CONNECT")) {
                len = static_cast<size_t>(dos_fgetline(BUFFER, 119, f));
                if (label_at(BUFFER, len, 16, "HOST ID:")) untag(BUFFER, len, 25, tagged);
            }
            len = static_cast<size_t>(dos_fgetline(BUFFER, 119, f));
            if (len == 0) break;
        }
    }
    // A log that could not be read to its end would have nodes called again.
    if (dos_ferror(f)) {
        errno = dos_ferror(f);
        read_failed(path);
    }
}
