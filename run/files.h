// The run's file helpers shared by its modules: names in the GT Power
// directory, files written whole, and the ends when a file cannot be
// opened, read or written.
#pragma once

#include <string>

#include "pc/dos/dos.h"

// `name` in the GT Power directory.
std::string gt_file(const char *name);
// The run's early end when a file it needs cannot be opened: the message,
// then exit code 2 (the day's log is put back on the way out).
[[noreturn]] void error_opening(const std::string &path);
// The end when a read or write of `path` failed (errno says why): the
// message with the reason, then exit code 8.
[[noreturn]] void read_failed(const std::string &path);
[[noreturn]] void write_failed(const std::string &path);
// The end when a file the program writes is a symbolic link: the message,
// then exit code 12; nothing is written through it.
[[noreturn]] void link_refused(const std::string &path);
// The message of read_failed/write_failed ("Read" or "Write"), without
// ending the program.
void say_io_failure(const char *what, const std::string &path, int err);
// The last step of writing a file whole: the stream `f` (written to the
// new file `temp`) is committed to the disk and closed, then `temp` takes
// the place of `to`. 0; -1 with errno when any of it failed (then `temp` is
// gone and `to` is as it was).
int put_in_place(DOSFILE *f, const std::string &temp, const std::string &to);
// A program of the run that cannot be started: the error beep, the system's
// light-red text `fmt` with `name` in it, then a line with the host path the
// program was looked for at and why it did not start (dos_exec_failure),
// and exit code 3 (12 when what stopped it was a planted symbolic link).
[[noreturn]] void cannot_execute(const char *fmt, const std::string &name, const std::string &path);
// The host path of `path` and the reason of a failed open (errno), as a
// line of its own after the message that names the file.
void say_reason(const std::string &path, int err);
// The reason last said so ("" before).
const std::string &last_reason();
