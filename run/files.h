// The run's file helpers shared by its modules: names in the GT Power
// directory, text copies, and the early end when a file cannot be opened.
#pragma once

#include <string>

// `name` in the GT Power directory.
std::string gt_file(const char *name);
// Upper-case copy, for the messages that name a path or a program.
std::string upper(std::string s);
// Copies the text file `source` to `dest`: 0, or 1 when either cannot be
// opened or written (then `dest` is gone).
int ccopy(const std::string &source, const std::string &dest);
// The run's early end when a file it needs cannot be opened: the message,
// then exit code 2 (the day's log is put back on the way out).
[[noreturn]] void error_opening(const std::string &path);
// The end when a read or write of `path` failed (errno says why): the
// message with the reason, then exit code 8.
[[noreturn]] void read_failed(const std::string &path);
[[noreturn]] void write_failed(const std::string &path);
// The message of read_failed/write_failed ("Read" or "Write"), without
// ending the program.
void say_io_failure(const char *what, const std::string &path, int err);
// The reason of a failed open (errno) as a line of its own after the
// message that names the file.
void say_reason(int err);
// The reason last said so ("" before).
const std::string &last_reason();
