/*
 * Checks and compares DOS names byte by byte and finds the host directory entry that a DOS name
 * stands for. The lookup asks the host for the exact spelling first and reads the directory only
 * when that fails, comparing through the same a-z folding as the upper-casing functions. The table
 * of refused bytes is built at compile time and serves the 8.3 check alone.
 */
#include "pc/dos/dos_names.h"

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace {

// The bytes no name may hold: blanks, control characters, DEL and the ones
// DOS reserves (the dot only as the one between name and extension).
struct BadBytes {
    bool bad[256];
};

constexpr BadBytes make_bad_bytes() {
    BadBytes t{};
    for (int c = 0; c < 256; ++c)
        t.bad[c] = c <= ' ' || c == 127;
    for (const char *r = "\"*+,./:;<=>?[\\]|"; *r; ++r)
        t.bad[static_cast<unsigned char>(*r)] = true;
    return t;
}

// A table: a busy outbound's names are all looked at.
constexpr BadBytes BAD = make_bad_bytes();

} // namespace

bool dos_83_name(std::string_view name) {
    const size_t dot = name.find('.');
    const size_t base = dot == std::string_view::npos ? name.size() : dot;
    // The second length counts the dot: "A.TXT" gives 5 - 1 = 4, the longest allowed. A second dot
    // is refused by the table below.
    if (base == 0 || base > 8 || name.size() - base > 4) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (i != dot && BAD.bad[static_cast<unsigned char>(name[i])]) return false;
    return true;
}

char dos_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string dos_upper(std::string s) {
    for (char &c : s)
        c = dos_upper(c);
    return s;
}

bool dos_same_name_(const std::string &a, const std::string &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (dos_upper(a[i]) != dos_upper(b[i])) return false;
    return true;
}

std::string dos_join_(const std::string &dir, const std::string &name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

std::string dos_lookup_name_(const std::string &dir, const std::string &name) {
    struct stat st;
    if (lstat(dos_join_(dir, name).c_str(), &st) == 0) return name;
    DIR *d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return {};
    std::string best;
    while (dirent *e = readdir(d)) {
        std::string n = e->d_name;
        // readdir promises no order, so the smallest match is kept and the answer stays the same
        // from run to run.
        if (dos_same_name_(n, name) && (best.empty() || n < best)) best = n;
    }
    closedir(d);
    return best;
}
