// Find-first and find-next over DOS wildcards on 8.3 names.
#include "pc/dos/dos.h"
#include "pc/dos/dos_names.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <utility>

namespace {

using Fcb = std::array<char, 11>; // 8 + 3, blank-padded, upper case

// Pattern part into `width` places: "*" fills the rest with "?"; a longer
// part is cut as DOS cuts it.
void put_pattern_part(const std::string &part, char *out, size_t width) {
    size_t k = 0;
    for (char c : part) {
        if (k == width) break;
        if (c == '*') {
            while (k < width)
                out[k++] = '?';
            break;
        }
        out[k++] = dos_upper(c);
    }
}

bool pattern_fcb(const std::string &pattern, Fcb *out) {
    out->fill(' ');
    size_t dot = pattern.find('.');
    std::string base = pattern.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : pattern.substr(dot + 1);
    if (ext.find('.') != std::string::npos) return false;
    put_pattern_part(base, out->data(), 8);
    put_pattern_part(ext, out->data() + 8, 3);
    return true;
}

bool name_fcb(const std::string &name, Fcb *out) {
    out->fill(' ');
    if (!dos_83_name(name)) return false;
    const size_t dot = name.find('.');
    const std::string base = name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    for (size_t k = 0; k < base.size(); ++k)
        (*out)[k] = dos_upper(base[k]);
    for (size_t k = 0; k < ext.size(); ++k)
        (*out)[8 + k] = dos_upper(ext[k]);
    return true;
}

// Fills the found name and size from the first remaining match that is
// still an ordinary file.
int report_next(ffblk *blk) {
    while (!blk->rest_.empty()) {
        std::string name = std::move(blk->rest_.back());
        blk->rest_.pop_back();
        struct stat st;
        if (stat(dos_join_(blk->dir_, name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            blk->ff_name = name;
            blk->ff_fsize = static_cast<long>(st.st_size);
            return 0;
        }
    }
    errno = ENOENT;
    return -1;
}

} // namespace

bool dos_wildcard_match(const std::string &pattern, const std::string &name) {
    Fcb p, n;
    if (!pattern_fcb(pattern, &p) || !name_fcb(name, &n)) return false;
    for (size_t k = 0; k < p.size(); ++k)
        if (p[k] != '?' && p[k] != n[k]) return false;
    return true;
}

int dos_findfirst(const std::string &pattern, ffblk *blk) {
    blk->ff_name.clear();
    blk->ff_fsize = 0;
    blk->rest_.clear();
    size_t cut = pattern.find_last_of("\\/");
    if (cut == std::string::npos && pattern.size() >= 2 && pattern[1] == ':') cut = 1;
    std::string dir_part = cut == std::string::npos ? "" : pattern.substr(0, cut + 1);
    std::string name_part = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
    blk->dir_ = dir_part.empty() ? "." : dos_host_path(dir_part);

    if (DIR *d = opendir(blk->dir_.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (dos_wildcard_match(name_part, n)) blk->rest_.push_back(n);
        }
        closedir(d);
    }
    // Kept in reverse so that the next match is taken from the back.
    std::sort(blk->rest_.rbegin(), blk->rest_.rend());
    return report_next(blk);
}

int dos_findnext(ffblk *blk) {
    return report_next(blk);
}

void dos_findclose(ffblk *blk) {
    blk->rest_.clear();
}
