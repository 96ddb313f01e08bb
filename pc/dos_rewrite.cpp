// Whole-file rewrites: the new file beside the old one, and the file a
// link leads to.
#include "pc/dos_rewrite.h"
#include "pc/dos.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

std::string dos_link_target(const std::string &path) {
    std::string host = dos_host_path(path);
    struct stat st;
    if (host.empty() || lstat(host.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char *real = realpath(host.c_str(), nullptr);
    if (!real) return path;
    std::string target = real;
    std::free(real);
    return target;
}

int dos_create_temp(const std::string &beside, std::string *temp) {
    const size_t sep = beside.find_last_of("\\/:");
    const std::string dir = sep == std::string::npos ? "" : beside.substr(0, sep + 1);
    std::string base = beside.substr(dir.size());
    base = base.substr(0, base.find('.'));

    // The old file's permission bits (the sysop's choice), else the usual
    // ones less the umask.
    mode_t mode;
    struct stat st;
    const std::string old_host = dos_host_path(beside);
    const bool old = !old_host.empty() && stat(old_host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (old) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }

    const std::string stem = dir + base + ".$$" + std::to_string(getpid());
    for (int k = 0; k < 100; ++k) {
        std::string name = k == 0 ? stem : stem + "-" + std::to_string(k);
        std::string host = dos_host_path(name);
        if (host.empty()) {
            errno = ENOENT;
            return -1;
        }
        int fd = open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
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
