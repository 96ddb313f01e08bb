/*
 * Finds G_UNPAK.BAT and runs it. find_gunpak gathers candidate directories in order of preference,
 * skips repeats and returns the first host path that in_dir can open. run_gunpak starts that path
 * or reports the directories tried; a failure comes back as a negative result, so its caller can
 * carry on.
 */
#include "run/gunpak.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "config/config.h"
#include "pc/dos/console.h"
#include "pc/dos/dos.h"
#include "pc/exec/dos_exec.h"
#include "run/report.h"

namespace {

// Empty parts are dropped: "A;;B" gives "A" and "B". Callers rely on this when they read dir[0]
// unchecked.
std::vector<std::string> split(const std::string &text, const char *separators) {
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t end = text.find_first_of(separators, at);
        const std::string part = text.substr(at, end == std::string::npos ? end : end - at);
        if (!part.empty()) parts.push_back(part);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return parts;
}

// Only `a` is put in upper case, so `b` must already be: "path" matches "PATH", but nothing
// matches "Path".
bool same_name(const std::string &a, const char *b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
}

// DOSBox gets PATH when RUSHPOLL_DOS_ENV names it; its entries that are DOS
// directories (C:\UTIL, \GT) are looked in through the drive mapping.
std::vector<std::string> dos_path_dirs() {
    const char *names = dos_getenv("RUSHPOLL_DOS_ENV");
    const char *path = dos_getenv("PATH");
    if (!names || !path) return {};
    bool handed = false;
    for (const std::string &name : split(names, " \t,;"))
        if (same_name(name, "PATH")) handed = true;
    if (!handed) return {};
    std::vector<std::string> dirs;
    // Splitting at ";" keeps "C:\UTIL" whole, where ":" would cut it in two.
    for (const std::string &dir : split(path, ";"))
        if (dir[0] == '\\' ||
            (dir.size() >= 2 && std::isalpha(static_cast<unsigned char>(dir[0])) && dir[1] == ':'))
            dirs.push_back(dos_host_path(dir));
    return dirs;
}

std::string mail_drive_dir() {
    const int letter = std::toupper(static_cast<unsigned char>(CONFIG.MAIL_DISK[0]));
    // A letter becomes a drive number counted from A as 0, so "c" gives 2; anything else falls
    // back to the current drive.
    return dos_drive_root(letter >= 'A' && letter <= 'Z' ? letter - 'A' : dos_getdisk());
}

// G_UNPAK.BAT in `dir`, as a file: its host path, else "".
std::string in_dir(const std::string &dir) {
    const std::string host =
        dos_host_path(dir + (dir.empty() || dir.back() == '/' ? "" : "/") + "G_UNPAK.BAT");
    if (!dos_exists(host)) return "";
    // A file that exists but cannot be opened for reading counts as absent, and the search goes
    // on.
    DosFile f(dos_fopen(host, "rb"));
    return f ? host : "";
}

} // namespace

std::string find_gunpak(std::vector<std::string> *looked) {
    std::vector<std::string> dirs = {mail_drive_dir(), dos_host_path(VARS.GTP)};
    // "/usr/bin:/bin;C:\UTIL" splits into "/usr/bin", "/bin;C" and "\UTIL"; only the first is
    // kept.
    if (const char *path = dos_getenv("PATH"))
        // Absolute host directories only: the DOS PATH shares the variable.
        for (const std::string &dir : split(path, ":"))
            if (dir[0] == '/' && dir.find(';') == std::string::npos) dirs.push_back(dir);
    for (const std::string &dir : dos_path_dirs())
        dirs.push_back(dir);
    for (size_t i = 0; i < dirs.size(); ++i) {
        const std::string &dir = dirs[i];
        // Only the entries before i are searched, so the first occurrence of a directory is tried
        // and later ones are skipped, which also keeps them out of `looked`.
        if (std::find(dirs.begin(), dirs.begin() + static_cast<long>(i), dir) !=
            dirs.begin() + static_cast<long>(i))
            continue;
        if (looked) looked->push_back(dir);
        if (const std::string found = in_dir(dir); !found.empty()) return found;
    }
    return "";
}

std::string gunpak_places(const std::vector<std::string> &looked) {
    std::string where;
    for (const std::string &dir : looked)
        where += (where.empty() ? "" : ", ") + dir;
    return where;
}

int run_gunpak() {
    std::vector<std::string> looked;
    const std::string found = find_gunpak(&looked);
    if (found.empty()) {
        const std::string said = "G_UNPAK.BAT was not found (looked in " + gunpak_places(looked) +
                                 "); the mail that came in was not unpacked";
        con_cprintf("%s\r\n", said.c_str());
        report_note(said);
        return -1;
    }
    const int ret = dos_spawn(found, found, "");
    // Zero and above is the exit code; a negative value is passed on, and the MDRIVER loop then
    // does not count a run.
    if (ret < 0)
        con_cprintf("G_UNPAK.BAT did not start: %s: %s\r\n", found.c_str(),
                    dos_exec_failure().c_str());
    return ret;
}
