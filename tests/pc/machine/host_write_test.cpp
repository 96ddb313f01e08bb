// Writes to host descriptors: all of it, or a bounded wait and the reason.
#include "pc/face/term_signals.h"
#include "pc/machine/host_write.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() {
        EXPECT_EQ(pipe2(fd, O_CLOEXEC), 0);
        fcntl(fd[1], F_SETFL, O_NONBLOCK);
    }
    ~Pipe() {
        for (int f : fd)
            if (f >= 0) close(f);
    }
    // Fills the pipe up to its last byte; how many went in.
    size_t fill() {
        const std::string block(4096, 'x');
        size_t in = 0;
        for (size_t n; (n = host_write_all(fd[1], block.data(), block.size(), 0)) > 0;)
            in += n;
        return in;
    }
};

} // namespace

// A descriptor nobody drains ends the write after the wait with EAGAIN,
// also the terminal's restore, which may run in a signal handler.
TEST(HostWrite, FullDescriptorEndsTheWriteAfterTheWait) {
    Pipe p;
    EXPECT_GT(p.fill(), 0u);
    const char more[] = "more";
    for (int wait_ms : {0, 20}) {
        errno = 0;
        EXPECT_EQ(host_write_all(p.fd[1], more, sizeof more, wait_ms), 0u) << wait_ms;
        EXPECT_EQ(errno, EAGAIN) << wait_ms;
    }
    TermRescue r;
    r.tty = p.fd[1];
    r.restore_len = 8;
    term_rescue_arm(r);
    term_rescue_restore(); // returns: no endless retry on EAGAIN
}

// A reader that drains the descriptor gets every byte, in order.
TEST(HostWrite, WaitsForAReaderAndWritesAll) {
    Pipe p;
    std::string bytes;
    for (int i = 0; i < (1 << 20); ++i)
        bytes += static_cast<char>(i * 7 % 251);
    std::string got;
    std::thread reader([&] {
        char buf[8192];
        for (ssize_t n; (n = read(p.fd[0], buf, sizeof buf)) > 0;)
            got.append(buf, static_cast<size_t>(n));
    });
    EXPECT_EQ(host_write_all(p.fd[1], bytes.data(), bytes.size(), 60000), bytes.size());
    close(p.fd[1]);
    p.fd[1] = -1;
    reader.join();
    EXPECT_TRUE(got == bytes);
}
