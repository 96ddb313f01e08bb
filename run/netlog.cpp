#include "run/netlog.h"

#include <array>
#include <bit>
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

// A line where it lies in the stream's buffer, read as the C string it was
// once copied to: what follows its characters reads as the NUL that ended
// the copy (a line end is a blank to every reading below, like the NUL).
struct Text {
    const char *text;
    size_t len;
    char operator[](size_t i) const { return i < len ? text[i] : '\0'; }
};

// scanf's "%2d" at `i`: blanks skipped, then at most two characters of an
// optional sign and digits, at least one digit.
bool scan_2d(const Text &t, size_t &i, int *value) {
    while (is_space(t[i]))
        ++i;
    int width = 2, sign = 1;
    if (t[i] == '-' || t[i] == '+') {
        sign = t[i++] == '-' ? -1 : 1;
        --width;
    }
    if (!is_digit(t[i])) return false;
    int v = 0;
    for (; width > 0 && is_digit(t[i]); --width)
        v = v * 10 + (t[i++] - '0');
    *value = sign * v;
    return true;
}

// The date at the head of a line, read as sscanf(line, "%2d-%2d") would.
bool line_date(const Text &t, int *month, int *day) {
    const char *p = t.text;
    // GT Power's own "MM-DD" first; anything else goes the long way.
    if (t.len >= 5 && is_digit(p[0]) && is_digit(p[1]) && p[2] == '-' && is_digit(p[3]) &&
        is_digit(p[4])) {
        *month = (p[0] - '0') * 10 + (p[1] - '0');
        *day = (p[3] - '0') * 10 + (p[4] - '0');
        return true;
    }
    // A line of blanks and then no digit or sign is no date. A partner
    // line begins with 16 blanks: eight at a time.
    size_t i = 0;
    for (uint64_t eight; i + 8 <= t.len; i += 8) {
        std::memcpy(&eight, p + i, 8);
        if (eight != 0x2020202020202020) break;
    }
    while (t[i] == ' ')
        ++i;
    if (!is_digit(t[i]) && t[i] != '-' && t[i] != '+' && !is_space(t[i])) return false;
    if (!scan_2d(t, i, month) || t[i] != '-') return false;
    ++i;
    return scan_2d(t, i, day);
}

// scanf's "%3s" at `i`: blanks skipped, then one to three characters up to
// a blank.
size_t scan_3s(const Text &t, size_t &i, char *out) {
    while (is_space(t[i]))
        ++i;
    size_t n = 0;
    while (n < 3 && t[i] && !is_space(t[i]))
        out[n++] = t[i++];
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
void untag(const Text &t, size_t offset, Tagged &tagged) {
    size_t i = offset;
    while (is_space(t[i]))
        ++i;
    // No tagged key begins so: nothing to read further.
    if (!tagged.first[static_cast<unsigned char>(t[i])]) return;
    char six[6];
    if (scan_3s(t, i, six) != 3 || t[i] != '/') return;
    ++i;
    if (scan_3s(t, i, six + 3) != 3) return;
    const uint64_t key = key_of(six);
    bool found = false;
    for (int k = 0; k < tagged.count; ++k)
        if (tagged.key[k] == key) {
            tagged.key[k--] = tagged.key[--tagged.count];
            found = true;
        }
    if (!found) return;
    for (int k = 0; k < 40; ++k) {
        if (key_of(CONFIG.NODE[k].net) != key || VARS.USED[k] != 1) continue;
        VARS.USED[k] = 0;
        --TOT_TAG;
    }
}

// A label in upper case, compared eight bytes at a time (its first eight
// and its last eight, which overlap in a label of fewer than 16): each
// byte of the line with the case bit set where the label holds a letter.
struct Label {
    std::string_view upper;
    uint64_t fold[2], want[2], keep;
};

constexpr Label label(std::string_view upper) {
    std::array<char, 8> fold[2] = {}, want[2] = {}, keep = {};
    for (int w = 0; w < 2; ++w) {
        const size_t from = w == 0 || upper.size() < 8 ? 0 : upper.size() - 8;
        for (size_t i = 0; i < 8 && from + i < upper.size(); ++i) {
            const char c = upper[from + i];
            fold[w][i] = c >= 'A' && c <= 'Z' ? 0x20 : 0;
            want[w][i] = static_cast<char>(c | fold[w][i]);
            keep[i] = static_cast<char>(0xFF);
        }
    }
    using std::bit_cast;
    return {upper,
            {bit_cast<uint64_t>(fold[0]), bit_cast<uint64_t>(fold[1])},
            {bit_cast<uint64_t>(want[0]), bit_cast<uint64_t>(want[1])},
            bit_cast<uint64_t>(keep)};
}

constexpr Label ANSWER = label("ANSWER"), ACCEPT_ID = label("ACCEPT ID:"),
                CONNECT = label("CONNECT"), HOST_ID = label("HOST ID:");

uint64_t load8(const char *p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// A label shorter than eight near the end of a line, a byte at a time.
bool short_label_at(const char *p, std::string_view upper) {
    for (size_t i = 0; i < upper.size(); ++i) {
        char c = p[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != upper[i]) return false;
    }
    return true;
}

// The label at `offset`, without regard to case (a line end is no
// character of a label); one function for each label, its masks constants.
template <const Label &label> bool label_at(const Text &t, size_t offset) {
    constexpr size_t size = label.upper.size();
    if (t.len < offset || t.len - offset < size) return false;
    const char *p = t.text + offset;
    if constexpr (size >= 8) {
        return (load8(p) | label.fold[0]) == label.want[0] &&
               (load8(p + size - 8) | label.fold[1]) == label.want[1];
    } else {
        if (t.len - offset < 8) return short_label_at(p, label.upper);
        return ((load8(p) | label.fold[0]) & label.keep) == label.want[0];
    }
}

// The next line of at most 118 characters, as dos_fgets into BUFFER[119]
// read it; false at the end.
bool next_line(DOSFILE *f, Text *t) {
    DosLine line;
    const int got = dos_fgetview(f, 119, &line);
    *t = {line.text, line.len};
    return got > 0;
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

    // Each line is looked at where it lies in the read block.
    Text line{"", 0};
    bool today = false;
    while (next_line(f, &line)) {
        int month = 0, day = 0;
        if (line_date(line, &month, &day) && month == datebuf.month && day == datebuf.day) {
            today = true;
            break;
        }
    }
    Tagged tagged;
    for (int k = 0; k < 40; ++k)
        if (VARS.USED[k] == 1) tagged.add(key_of(CONFIG.NODE[k].net));
    // Once no tag is left the rest of the log cannot change anything.
    if (today) {
        // The first line was once measured as a C string: a NUL ends it.
        if (const void *nul = std::memchr(line.text, '\0', line.len))
            line.len = static_cast<size_t>(static_cast<const char *>(nul) - line.text);
        // A line that ends the file without a line end is not examined.
        while (tagged.count > 0 && !dos_feof(f)) {
            if (label_at<ANSWER>(line, 14)) {
                if (next_line(f, &line) && label_at<ACCEPT_ID>(line, 16)) untag(line, 27, tagged);
            } else if (label_at<CONNECT>(line, 14)) {
                if (next_line(f, &line) && label_at<HOST_ID>(line, 16)) untag(line, 25, tagged);
            }
            if (!next_line(f, &line)) break;
        }
    }
    // A log that could not be read to its end would have nodes called again.
    if (dos_ferror(f)) {
        errno = dos_ferror(f);
        read_failed(path);
    }
}
