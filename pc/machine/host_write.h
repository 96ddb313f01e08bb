// The one way bytes go to a host descriptor: a file, the terminal, a pipe,
// the log. Safe in a signal handler (no allocation).
#pragma once
#include <cstddef>

// How long a descriptor that takes no byte (EAGAIN) is waited for before
// the write gives up.
constexpr int HOST_WRITE_WAIT_MS = 1000;

// Writes the `n` bytes at `p` to `fd`: an interrupted write goes on, a full
// descriptor is waited for with poll up to `wait_ms` each time (0: not at
// all), and a write that takes nothing fails (ENOSPC) rather than loop.
// Returns the bytes written; fewer than `n` with errno saying why.
size_t host_write_all(int fd, const void *p, size_t n, int wait_ms = HOST_WRITE_WAIT_MS);
