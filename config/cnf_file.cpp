// Whole-file writes of RUSHPOLL.CNF and its backup.
#include "config/cnf_file.h"

#include <cerrno>

#include "pc/dos/dos.h"
#include "pc/dos/dos_rewrite.h"

int cnf_read_at(int fd, long from, unsigned n, std::string *bytes) {
    bytes->assign(n, '\0');
    if (dos_lseek(fd, from, 0) < 0) return -1;
    unsigned got = 0;
    // One read may bring less than was asked, so the loop goes on until n bytes are in or a read
    // of 0 marks the end; the resize below then drops the NULs that were never overwritten.
    while (got < n) {
        int r = dos_read(fd, bytes->data() + got, n - got);
        if (r < 0) return -1;
        if (r == 0) break;
        got += static_cast<unsigned>(r);
    }
    bytes->resize(got);
    return 0;
}

namespace {

int copy_rest(int from_fd, long from, int to_fd) {
    if (dos_lseek(from_fd, from, 0) < 0) return -1;
    char buf[65536];
    for (;;) {
        int r = dos_read(from_fd, buf, sizeof buf);
        if (r < 0) return -1;
        if (r == 0) return 0;
        if (dos_write(to_fd, buf, static_cast<unsigned>(r)) != r) return -1;
    }
}

} // namespace

int cnf_write_whole(const std::string &name, const std::string &bytes, int rest_fd,
                    long rest_from) {
    const std::string path = dos_link_target(name);
    std::string temp;
    int fd = dos_create_temp(path, &temp);
    if (fd < 0) return -1;
    bool ok = dos_write(fd, bytes.data(), static_cast<unsigned>(bytes.size())) ==
              static_cast<int>(bytes.size());
    if (ok && rest_fd >= 0) ok = copy_rest(rest_fd, rest_from, fd) == 0;
    if (ok) ok = dos_commit(fd) == 0;
    // Keeps the errno of the first failure, since dos_close may set its own; a failed close counts
    // only when everything before it went well.
    int e = errno;
    if (dos_close(fd) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (ok && dos_replace(temp, path) == 0) return 0;
    if (ok) e = errno;
    // Removing the new file may change errno, so the kept value is put back for the callers'
    // messages.
    dos_remove(temp);
    errno = e;
    return -1;
}
