// MS-DOS services of the stand-in machine: environment, date and time,
// drives, files, find-first, child programs and the command interpreter.
//
// Paths. "\" and "/" both separate names; every existing name is found
// without regard to case, component by component (an exact spelling wins
// when the host has names that differ only by case); a name that does not
// exist keeps its spelling, so new files and directories are created as the
// program spells them. A path is read as:
//   "C:\X", "C:/X"  from the root of drive C
//   "C:X"           also from the root of drive C (we model one directory
//                   per drive, its root)
//   "\X"            from the root of the current drive
//   "/X"            a host absolute path (GTPATH may name the GT Power
//                   directory as /srv/bbs/gt; the program itself spells its
//                   own rooted names with "\")
//   "X"             relative to the host's current directory
// Drive letter L maps to the host directory in RUSHPOLL_DRIVE_L (upper-case
// letter, absolute host path); a letter that is not set maps to "/".
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Environment (children inherit it). "NAME=" removes NAME, as DOS does.
const char *dos_getenv(const char *name);
int dos_putenv(const std::string &assignment); // "NAME=value"; 0 on success, -1

struct dostime_t {
    unsigned char hour, minute, hsecond, second;
};
struct dosdate_t {
    unsigned char day, month;
    unsigned short year;
    unsigned char dayofweek; // 0 = Sunday
};
void dos_gettime(dostime_t *t);
void dos_getdate(dosdate_t *d);

// Drives: 0 = A. Making a drive current also makes its root the host's
// current directory, so that relative names and child programs start there.
// Until a drive is set, the current drive is dos_startup_disk().
int dos_getdisk();
void dos_setdisk(int drive);
// The drive whose mapped directory holds the host's current directory (the
// longest mapping wins; only letters that are set count), else C (2).
int dos_startup_disk();
// The host directory drive `drive` (0 = A) maps to.
std::string dos_drive_root(int drive);

// The host path for a DOS path (existing components found without regard
// to case; missing ones kept as spelled).
std::string dos_host_path(const std::string &dos_path);

// Streams in DOS text ("t", the default) or binary ("b") mode, modes r w a
// with optional +. Text mode writes "\n" as CR LF, reads CR LF or a bare LF
// as "\n" (a lone CR stays), and ends the file at Ctrl-Z. Seek and tell
// count host bytes. Only a regular file opens (a directory, FIFO or device
// fails at once: EISDIR, ENODEV). A read or write that fails is kept in the
// stream's error state (dos_ferror: its errno, 0 when none), never taken
// for the end of the file; dos_fclose reports it too. A stream is closed on
// exec, so children never hold it.
struct DOSFILE;
DOSFILE *dos_fopen(const std::string &path, const char *mode); // null, errno set
int dos_fclose(DOSFILE *f);
// A file the program makes anew ("w", "wt" or "wb"): an old regular file of
// that name is removed first and a new one created in its place, never
// through a symbolic link (ELOOP when one stands there), keeping the old
// file's owner (where allowed) and permission bits.
DOSFILE *dos_fcreate(const std::string &path, const char *mode);
// The same as a read-write handle (the file is empty).
int dos_create_new(const std::string &path);
// dos_fopen of a file the program made itself: a symbolic link in its
// place is refused (ELOOP), never followed.
DOSFILE *dos_fopen_own(const std::string &path, const char *mode);
// True when `path` itself is a symbolic link.
bool dos_is_link(const std::string &path);
// True when `path` is a symbolic link to an existing regular file made by
// that file's owner or by root: one the sysop made, safe to follow.
bool dos_link_trusted(const std::string &path);
// True when `path` is a symbolic link to a directory made by neither that
// directory's owner nor root: nothing is to be made through it.
bool dos_dir_link_foreign(const std::string &path);
char *dos_fgets(char *buf, int n, DOSFILE *f); // at most n-1 characters
// dos_fgets that answers the length of the line read (0 at the end).
int dos_fgetline(char *buf, int n, DOSFILE *f);
// The next line as dos_fgetline(buf, n, f) reads it, left where it lies in
// the stream's read buffer (valid until the stream's next call): `text`
// holds its characters before the line end, `newline` says that the line
// end was read too (the "\n" dos_fgetline stores). Answers the length
// dos_fgetline answers (len + newline; 0 at the end), with the same end of
// file and error state after it.
struct DosLine {
    const char *text = "";
    size_t len = 0;
    bool newline = false;
};
int dos_fgetview(DOSFILE *f, int n, DosLine *line);
int dos_fgetc(DOSFILE *f);
int dos_fputc(int c, DOSFILE *f);
int dos_fputs(const char *s, DOSFILE *f);
int dos_fprintf(DOSFILE *f, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
size_t dos_fread(void *buf, size_t size, size_t n, DOSFILE *f);
size_t dos_fwrite(const void *buf, size_t size, size_t n, DOSFILE *f);
int dos_fseek(DOSFILE *f, long offset, int whence);
long dos_ftell(DOSFILE *f);
void dos_rewind(DOSFILE *f);
int dos_feof(DOSFILE *f);
int dos_ferror(DOSFILE *f);
void dos_clearerr(DOSFILE *f);
int dos_fflush(DOSFILE *f);
// Writes out what every open stream holds (on the way out of the program).
void dos_flushall();

struct DosFileCloser {
    void operator()(DOSFILE *f) const { dos_fclose(f); }
};
using DosFile = std::unique_ptr<DOSFILE, DosFileCloser>;

// Handles (the configuration file): O_RDWR | O_CREAT | O_BINARY with read
// and write permission (less the umask), no truncation; a regular file only.
// A symbolic link is followed only when dos_link_trusted (ELOOP otherwise).
int dos_open_rw_create(const std::string &path); // handle, or -1 with errno
// An existing regular file, read only (a directory, FIFO or device: EISDIR
// or ENODEV at once, never waited on). Handle, or -1 with errno.
int dos_open_read(const std::string &path);
int dos_read(int fd, void *buf, unsigned n); // bytes read (short at end)
// The `n` bytes at `at` of the file at DOS path `path`, for a look that
// needs no handle; false when there are not that many. A path from "/"
// spelled as the disk spells it is opened as it stands, without looking up
// each name's case.
bool dos_peek(const std::string &path, long at, void *buf, unsigned n);
int dos_write(int fd, const void *buf, unsigned n); // bytes written, or -1
long dos_lseek(int fd, long offset, int whence);
int dos_close(int fd);

int dos_remove(const std::string &path); // files only
// A file that must survive a kill or a full disk is written whole as a new
// file, committed, and only then takes the place of the old one:
// dos_fcommit / dos_commit flush to the disk (0, or -1 with errno);
// dos_replace renames `from` over `to` (the one rename that overwrites) and
// commits the directory.
int dos_fcommit(DOSFILE *f);
int dos_commit(int fd);
int dos_replace(const std::string &from, const std::string &to);
// Commits the directory that holds `path` (a new or removed name there).
int dos_commit_dir(const std::string &path);
// Like DOS, refuses (EEXIST) when `to` exists: nothing is overwritten.
int dos_rename(const std::string &from, const std::string &to);
bool dos_exists(const std::string &path);
int dos_mkdir(const std::string &path);

// Find-first over an 8.3 pattern with ? and *, ordinary files only (a
// link to one counts; directories, devices and pipes never do). The
// directory part of the pattern is resolved like any path. Names are
// matched the DOS way: pattern and name are widened to 8 + 3 blank-padded
// characters, "*" fills the rest of its part with "?", "?" matches any
// character or the padding, case is ignored; so "*.*" finds every file and
// "*" only files without an extension. Host names that are not 8.3 names
// (1-8 characters, at most one dot, 0-3 after it, no blanks or wildcards)
// are never found. Matches come in name order.
struct ffblk {
    std::string ff_name; // as found on the host
    long ff_fsize = 0;
    std::string dir_;               // host directory searched
    std::vector<std::string> rest_; // matches still to come
};
int dos_findfirst(const std::string &pattern, ffblk *blk); // 0 found, -1 none
int dos_findnext(ffblk *blk);
void dos_findclose(ffblk *blk); // optional: an ffblk holds nothing to free
// The DOS wildcard rule on 8.3 names, without regard to case.
bool dos_wildcard_match(const std::string &pattern, const std::string &name);

// One directory's names, read once for many find-first questions (a page
// of the node list asks for forty bags). dos_list brings the listing up to
// date with directory `dir` (a DOS path ending in "\", as the directory
// part of a find-first pattern): the names are read again unless it is the
// same directory, found at the same host path, with the same inode, size
// and times as at the last read, and that read came at least three seconds
// after the directory last changed (a change within the file system
// clock's tick would not show). 0 when the directory was read, -1 when it
// could not be (no names). dos_list_has then answers as
// dos_findfirst(dir + pattern) == 0 would have at that read: the same
// names, the same rule, ordinary files only (a link is looked at as it is
// asked).
struct DOS_LISTING;
struct DosListingFree {
    void operator()(DOS_LISTING *l) const;
};
using DosListing = std::unique_ptr<DOS_LISTING, DosListingFree>;
DosListing dos_listing(); // nothing read yet
int dos_list(DOS_LISTING *l, const std::string &dir);
// Begins the read that dos_list would make of a large directory on a
// thread of its own, so that the program's start goes on meanwhile; the
// next dos_list waits for it and then keeps or reads again by the rule
// above, as if it had read then. Nothing for a small directory, or one not
// there.
void dos_list_ahead(DOS_LISTING *l, const std::string &dir);
bool dos_list_has(DOS_LISTING *l, const std::string &pattern);
// Directories read so far by find-first searches and listings (for tests).
long dos_dir_reads_();
// The room the next reads ahead read into, 0 for the usual (for tests: a
// small room is filled and taken many times over).
void dos_ahead_room_(size_t bytes);

// The system's error report: "prefix: <text of errno>" on standard error.
void dos_perror(const char *prefix);

// The end of the program and the signals, in one order.
//
// dos_exit(code) takes these steps, by rank, whatever order they were
// registered in, each once:
//   DosEnd::run         the program's own steps (dos_at_exit), newest first,
//                       while its state is whole; each may change the code
//                       (the day's log put back, rushpoll.dat taken away)
//   DosEnd::transcript  the transcript's last line written out
//   DosEnd::terminal    the terminal given back (face_close); what stays on
//                       the screen is printed again on the normal one
//   DosEnd::streams     every open stream flushed
//   DosEnd::report      the run's report, on the normal screen, over files
//                       that are whole
// then the process ends: the C library's exit handlers (the face's and the
// transcript's own, for an end that does not come through here) and the
// kernel's release of the directory's lock.
//
// Signals: the terminal's handlers (term_signals_install) give the terminal
// back and re-raise every ending signal. While a run is armed
// (run_signals_arm) SIGINT, SIGTERM and SIGHUP are the run's alone, whether
// it armed before or after the terminal came up: noted, passed on to the
// child, and taken at the run's next wait, which ends through dos_exit.
enum class DosEnd { run, transcript, terminal, streams, report };
[[noreturn]] void dos_exit(int code);
// A step of rank `rank`; registering it again changes nothing.
void dos_at_end(DosEnd rank, int (*step)(int code));
void dos_at_exit(int (*hook)(int code)); // a step of DosEnd::run
// The code dos_exit is ending the program with (for its steps); -1
// before.
int dos_exit_code();
