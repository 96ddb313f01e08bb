/*
 * Builds paths in the GT Power directory, ends the run with a message and an exit code when a file
 * or program fails, and puts a newly written file in place of the old one. The ends that print a
 * host path with a reason also leave that line in g_reason, which last_reason returns. errno
 * carries the cause of a failed call into several of these functions, so callers must not disturb
 * it first.
 */
#include "run/files.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "config/config.h"
#include "pc/dos/console.h"
#include "pc/dos/dos.h"
#include "pc/exec/dos_exec.h"

std::string gt_file(const char *name) {
    return VARS.GTP + name;
}

void error_opening(const std::string &path) {
    // Taken before the console calls, which may change errno.
    const int e = errno;
    con_textcolor(12);
    con_cprintf("Error Opening %s\r\n\n", shown_path(path, false).c_str());
    say_reason(path, e);
    dos_exit(2);
}

namespace {
std::string g_reason;
}

void say_reason(const std::string &path, int err) {
    // Without an error number nothing is printed and the previous reason stays.
    if (!err) return;
    const std::string host = dos_host_path(path);
    g_reason = (host.empty() ? path : host) + ": " + std::strerror(err);
    con_cprintf("%s\r\n", g_reason.c_str());
}

const std::string &last_reason() {
    return g_reason;
}

void cannot_execute(const char *fmt, const std::string &name, const std::string &path) {
    // A file the start would write is a planted link: the links' own end.
    const bool link = dos_exec_errno() == ELOOP;
    err_sound();
    con_textcolor(12);
    con_cprintf(fmt, name.c_str());
    const std::string host = dos_host_path(path);
    const std::string why = dos_exec_failure();
    g_reason =
        (host.empty() ? path : host) + ": " + (why.empty() ? "it could not be started" : why);
    con_cprintf("%s\r\n", g_reason.c_str());
    dos_exit(link ? 12 : 3);
}

void say_io_failure(const char *what, const std::string &path, int err) {
    err_sound();
    con_textcolor(12);
    // An err of 0 is shown as EIO, so that a failure is not reported with a success text.
    con_cprintf("\r\nERROR! Unable to %s %s: %s\n\n\r", what, shown_path(path).c_str(),
                std::strerror(err ? err : EIO));
}

namespace {

[[noreturn]] void io_failed(const char *what, const std::string &path) {
    say_io_failure(what, path, errno);
    dos_exit(8);
}

} // namespace

void read_failed(const std::string &path) {
    io_failed("Read", path);
}

void write_failed(const std::string &path) {
    io_failed("Write", path);
}

void link_refused(const std::string &path) {
    err_sound();
    con_textcolor(12);
    con_cprintf("\r\nERROR! %s is a symbolic link: Rushpoll writes no file through one\n\n\r",
                shown_path(path).c_str());
    const std::string host = dos_host_path(path);
    g_reason = (host.empty() ? path : host) + ": a symbolic link";
    con_cprintf("%s\r\n", g_reason.c_str());
    dos_exit(12);
}

int put_in_place(DOSFILE *f, const std::string &temp, const std::string &to) {
    int e = 0;
    if (dos_fcommit(f) != 0) e = dos_ferror(f) ? dos_ferror(f) : errno;
    if (dos_fclose(f) != 0 && e == 0) e = errno;
    // The swap needs both commit and close to have succeeded, so an incomplete temp cannot replace
    // the target; e keeps the first failure.
    if (e == 0 && dos_replace(temp, to) != 0) e = errno;
    if (e == 0) return 0;
    dos_remove(temp);
    // dos_remove may change errno, so the saved cause is restored for the caller.
    errno = e;
    return -1;
}
