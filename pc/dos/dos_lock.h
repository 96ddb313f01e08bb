// One program per directory: an advisory lock on a file, which the kernel
// releases when the last process holding it ends, however it ends, so a
// killed run never leaves a stale lock. Two locks on one file:
//   a record lock (fcntl) of this process alone, which tells another start
//     our pid and goes when we go;
//   a whole-file lock (flock) on a read-only descriptor that the children
//     of a run inherit, so it lasts while any of them still runs.
// The file holds our pid and, while a child of the run runs, its pid and
// name, for the start that finds the lock held by a child alone.
#pragma once
#include <string>

struct DosLockHolder {
    long rushpoll = 0; // a living Rushpoll that holds the lock, else 0
    long child = 0;    // else the child of an ended run the file names, or 0
    std::string name;  // that child's program
};

// 0 when the lock on `path` (created if missing) is ours; 1 when another
// holds it (*holder says who, as far as known); -1 with errno set when the
// file cannot be opened or locked. Children of an ended run were asked to
// end with it: their lock is waited for a little before it counts as held.
int dos_lock(const std::string &path, DosLockHolder *holder);
// Why the last dos_lock returned -1, as a sysop reads it ("" otherwise).
const std::string &dos_lock_failure();
// The descriptor a child of the run keeps open (-1 before dos_lock).
int dos_lock_fd();
// Notes in the file the child of the run now running (pid 0: none).
void dos_lock_child(long pid, const std::string &name);
