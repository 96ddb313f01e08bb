#include "pc/dos/dos_names.h"

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

bool dos_83_name(std::string_view name) {
    const size_t dot = name.find('.');
    const size_t base = dot == std::string_view::npos ? name.size() : dot;
    if (base == 0 || base > 8 || name.size() - base > 4) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (i == dot) continue;
        if (c <= ' ' || c == 127 || std::strchr("\"*+,./:;<=>?[\\]|", c)) return false;
    }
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
        if (dos_same_name_(n, name) && (best.empty() || n < best)) best = n;
    }
    closedir(d);
    return best;
}
