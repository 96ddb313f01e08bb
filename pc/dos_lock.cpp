/*
 * Takes a POSIX write lock on the file without waiting and, when another process has it, asks the
 * kernel for that process's id.
 */
#include "pc/dos_lock.h"

#include "pc/dos.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

int dos_lock(const std::string &path, long *holder) {
    static int held = -1; // kept open for the life of the program
    *holder = 0;
    // fcntl locks belong to the process, and closing any descriptor of the file would drop the
    // lock, so it is not opened again.
    if (held >= 0) return 0;
    const std::string host = dos_host_path(path);
    int fd = open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return -1;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (fcntl(fd, F_SETLK, &fl) == 0) {
        held = fd;
        return 0;
    }
    const int e = errno;
    if (e != EACCES && e != EAGAIN) {
        close(fd);
        errno = e;
        return -1;
    }
    struct flock who {};
    who.l_type = F_WRLCK;
    who.l_whence = SEEK_SET;
    if (fcntl(fd, F_GETLK, &who) == 0 && who.l_type != F_UNLCK) *holder = who.l_pid;
    close(fd);
    return 1;
}
