// One program per directory: an advisory lock on a file, which the kernel
// releases when the process ends, however it ends, so a killed run never
// leaves a stale lock. Children do not inherit it.
#pragma once
#include <string>

// 0 when the lock on `path` (created if missing) is ours; 1 when another
// process holds it (its pid in *holder, 0 when unknown); -1 with errno set
// when the file cannot be opened.
int dos_lock(const std::string &path, long *holder);
