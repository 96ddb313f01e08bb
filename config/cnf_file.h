// RUSHPOLL.CNF on the disk: reading a stretch of it, and writing a file
// whole so that a kill at any moment leaves the old or the new one.
#pragma once
#include <string>

inline constexpr unsigned CNF_RECORD = 1004;
inline constexpr unsigned CNF_RECORDS = 9;
inline constexpr unsigned CNF_SIZE = CNF_RECORD * CNF_RECORDS;

// Up to `n` bytes of `fd` from byte `from` on into *bytes (fewer at the
// end of the file). 0, or -1 with errno.
int cnf_read_at(int fd, long from, unsigned n, std::string *bytes);
// Writes `path` whole: `bytes`, then (rest_fd >= 0) all of rest_fd from
// byte `rest_from` on, into a new file beside `path` that is committed and
// renamed into place. On failure the new file is removed and `path` is as
// it was. 0, or -1 with errno.
int cnf_write_whole(const std::string &path, const std::string &bytes, int rest_fd = -1,
                    long rest_from = 0);
