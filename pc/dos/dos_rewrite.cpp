// Whole-file rewrites: the new file beside the old one, and the file a
// link leads to.
#include "pc/dos/dos_rewrite.h"
#include "pc/dos/dos.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

std::string dos_link_target(const std::string &path) {
    std::string host = dos_host_path(path);
    // Only a link the file's owner (or root) made leads the rewrite
    // elsewhere; another user's link is replaced, never followed.
    if (host.empty() || !dos_link_trusted(path)) return path;
    char *real = realpath(host.c_str(), nullptr);
    if (!real) return path;
    std::string target = real;
    std::free(real);
    return target;
}

namespace {

// The directory of `beside` (with its separator) and its base name without
// the extension.
void split_name(const std::string &beside, std::string *dir, std::string *base) {
    const size_t sep = beside.find_last_of("\\/:");
    *dir = sep == std::string::npos ? "" : beside.substr(0, sep + 1);
    *base = beside.substr(dir->size());
    *base = base->substr(0, base->find('.'));
}

// "BASE.$$" + digits, or + digits "-" digits: a name dos_create_temp gives.
bool temp_name(const std::string &name, const std::string &base) {
    const std::string stem = base + ".$$";
    if (name.size() <= stem.size() || strncasecmp(name.c_str(), stem.c_str(), stem.size()) != 0)
        return false;
    bool digits = false, dash = false;
    for (size_t i = stem.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '-' && digits && !dash) {
            dash = true;
            digits = false;
        } else {
            return false;
        }
    }
    return digits;
}

} // namespace

int dos_remove_stale_temps(const std::string &beside) {
    std::string dir, base;
    split_name(beside, &dir, &base);
    const std::string host = dos_host_path(dir.empty() ? "." : dir.substr(0, dir.size() - 1));
    if (host.empty()) return 0;
    DIR *d = opendir(host.c_str());
    if (d == nullptr) return 0;
    int removed = 0;
    while (const dirent *e = readdir(d)) {
        if (!temp_name(e->d_name, base)) continue;
        struct stat st;
        const std::string path = host + "/" + e->d_name;
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && unlink(path.c_str()) == 0)
            ++removed;
    }
    closedir(d);
    return removed;
}

int dos_create_temp(const std::string &beside, std::string *temp) {
    std::string dir, base;
    split_name(beside, &dir, &base);

    // The old file's permission bits (the sysop's choice), else the usual
    // ones less the umask.
    mode_t mode;
    struct stat st;
    const std::string old_host = dos_host_path(beside);
    // The file itself: a link's target lends neither owner nor bits.
    const bool old = !old_host.empty() && lstat(old_host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (old) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }

    // The process id and a random number: no other user can tell the name
    // beforehand and plant a file there.
    const std::string stem = dir + base + ".$$" + std::to_string(getpid()) + "-";
    for (int k = 0; k < 100; ++k) {
        unsigned r = 0;
        if (getrandom(&r, sizeof r, 0) != sizeof r) return -1;
        std::string name = stem + std::to_string(r % 1000000000u);
        std::string host = dos_host_path(name);
        if (host.empty()) {
            errno = ENOENT;
            return -1;
        }
        int fd = open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return -1;
        // Owner first (a run as root must not take the file from the BBS's
        // user; refused without the right, which is fine), then the bits.
        if (old && fchown(fd, st.st_uid, st.st_gid) != 0) errno = 0;
        fchmod(fd, mode);
        *temp = name;
        return fd;
    }
    errno = EEXIST;
    return -1;
}
