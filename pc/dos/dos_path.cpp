// DOS paths on the host: drive letters, both separators, names found
// without regard to case.
#include "pc/dos/dos.h"
#include "pc/dos/dos_names.h"
#include "pc/machine/host_dirs.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

int g_disk = -1; // -1: not chosen yet

bool is_sep(char c) {
    return c == '\\' || c == '/';
}

std::string trim_trailing_slashes(std::string p) {
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

// The host directory of a drive only when its letter is set.
std::string drive_setting(int drive) {
    if (drive < 0 || drive >= 26) return {};
    std::string var = "RUSHPOLL_DRIVE_";
    var += static_cast<char>('A' + drive);
    const char *v = std::getenv(var.c_str());
    if (!v || !*v) return {};
    return trim_trailing_slashes(v);
}

std::string host_cwd() {
    std::vector<char> buf(PATH_MAX);
    if (!getcwd(buf.data(), buf.size())) return {};
    return buf.data();
}

} // namespace

std::string dos_drive_root(int drive) {
    std::string root = drive_setting(drive);
    return root.empty() ? "/" : root;
}

int dos_startup_disk() {
    std::string cwd = host_cwd();
    int best = -1;
    size_t best_len = 0;
    for (int d = 0; d < 26 && !cwd.empty(); ++d) {
        std::string root = drive_setting(d);
        if (root.empty()) continue;
        root = host_canonical(root);
        if (host_dir_holds(root, cwd) && (best < 0 || root.size() > best_len)) {
            best = d;
            best_len = root.size();
        }
    }
    return best < 0 ? 2 : best;
}

int dos_getdisk() {
    if (g_disk < 0) g_disk = dos_startup_disk();
    return g_disk;
}

void dos_setdisk(int drive) {
    if (drive < 0 || drive >= 26) return;
    g_disk = drive;
    // DOS keeps a directory per drive; we model its root.
    if (chdir(dos_drive_root(drive).c_str()) != 0) {
        // The drive stays current; names on it then fail when used.
    }
}

std::string dos_host_path(const std::string &dos_path) {
    std::string base; // host directory the components hang from; "" = cwd
    size_t i = 0;
    if (dos_path.size() >= 2 && std::isalpha(static_cast<unsigned char>(dos_path[0])) &&
        dos_path[1] == ':') {
        base = dos_drive_root(std::toupper(static_cast<unsigned char>(dos_path[0])) - 'A');
        i = 2;
    } else if (!dos_path.empty() && dos_path[0] == '\\') {
        base = dos_drive_root(dos_getdisk());
    } else if (!dos_path.empty() && dos_path[0] == '/') {
        base = "/";
    } else if (dos_path.empty()) {
        return {};
    }

    std::string out = base;
    bool missing = false; // once a name is missing, nothing below it exists
    while (i < dos_path.size()) {
        while (i < dos_path.size() && is_sep(dos_path[i]))
            ++i;
        size_t j = i;
        while (j < dos_path.size() && !is_sep(dos_path[j]))
            ++j;
        if (j == i) break;
        std::string comp = dos_path.substr(i, j - i);
        i = j;
        if (!missing && comp != "." && comp != "..") {
            std::string found = dos_lookup_name_(out, comp);
            if (found.empty())
                missing = true;
            else
                comp = found;
        }
        out = dos_join_(out, comp);
    }
    if (out.empty()) out = ".";
    return out;
}
