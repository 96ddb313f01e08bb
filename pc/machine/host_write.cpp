/*
 * Repeats write from where the last one stopped, turning to poll only when the descriptor is full.
 */
#include "pc/machine/host_write.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

size_t host_write_all(int fd, const void *p, size_t n, int wait_ms) {
    const char *bytes = static_cast<const char *>(p);
    size_t done = 0;
    while (done < n) {
        const ssize_t w = write(fd, bytes + done, n - done);
        if (w > 0) {
            done += static_cast<size_t>(w);
            continue;
        }
        if (w == 0) {
            errno = ENOSPC;
            break;
        }
        if (errno == EINTR) continue;
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || wait_ms <= 0) break;
        pollfd pf{fd, POLLOUT, 0};
        int r;
        do {
            // An interrupted poll starts the full wait_ms again.
            r = poll(&pf, 1, wait_ms);
        } while (r < 0 && errno == EINTR);
        // A timeout sets no errno; after an interrupted poll it would still say EINTR.
        if (r == 0) errno = EAGAIN;
        if (r <= 0) break;
    }
    return done;
}
