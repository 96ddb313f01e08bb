// Handles for a file rewritten whole: the old one opened for reading only,
// the new one created beside it under a name no other process uses. The
// new file is written, committed (dos_commit) and put in place with
// dos_replace; on any failure the caller removes it.
#pragma once
#include <string>

// An existing regular file, read only. A directory, FIFO or device is
// refused at once (EISDIR, or ENODEV for anything else that is not a
// regular file), never waited on. Handle, or -1 with errno.
int dos_open_read(const std::string &path);
// A new, empty file in the directory of `beside`, named after its base
// name with ".$$" and the process id ("RUSHPOLL.$$4711", then
// "RUSHPOLL.$$4711-1", ... when a stale one from a killed run is in the
// way), with the owner (where allowed) and permission bits of `beside` when
// that exists. Returns the
// handle and sets *temp to the new file's DOS path; -1 with errno.
int dos_create_temp(const std::string &beside, std::string *temp);
// The file a rewrite must replace: the host path a symbolic link leads to,
// so that the link stays; `path` itself otherwise.
std::string dos_link_target(const std::string &path);
