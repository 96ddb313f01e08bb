// MS-DOS services of the stand-in machine: environment, date and time,
// drives, files, find-first, child programs and the command interpreter.
// Paths are DOS paths: drive letters map through RUSHPOLL_DRIVE_<letter>,
// "\" and "/" both separate, names match without regard to case.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Environment (children inherit it).
const char *dos_getenv(const char *name);
int dos_putenv(const std::string &assignment); // "NAME=value"; 0 on success

struct dostime_t {
    unsigned char hour, minute, hsecond, second;
};
struct dosdate_t {
    unsigned char day, month;
    unsigned short year;
    unsigned char dayofweek;
};
void dos_gettime(dostime_t *t);
void dos_getdate(dosdate_t *d);

// Drives: 0 = A. Making a drive current also makes its directory the current
// directory, so that relative names and child programs start there.
int dos_getdisk();
void dos_setdisk(int drive);

// The host path for a DOS path (existing components found without regard
// to case; missing ones kept as spelled).
std::string dos_host_path(const std::string &dos_path);

// Streams in DOS text ("t", the default) or binary ("b") mode, modes r w a
// with optional +. Text mode writes CR LF, reads CR LF or LF, stops at Ctrl-Z.
struct DOSFILE;
DOSFILE *dos_fopen(const std::string &path, const char *mode);
int dos_fclose(DOSFILE *f);
char *dos_fgets(char *buf, int n, DOSFILE *f); // at most n-1 characters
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
int dos_fflush(DOSFILE *f);

struct DosFileCloser {
    void operator()(DOSFILE *f) const { dos_fclose(f); }
};
using DosFile = std::unique_ptr<DOSFILE, DosFileCloser>;

// Handles (the configuration file): O_RDWR | O_CREAT | O_BINARY with read
// and write permission, no truncation.
int dos_open_rw_create(const std::string &path); // handle, or -1 with errno
int dos_read(int fd, void *buf, unsigned n);
int dos_write(int fd, const void *buf, unsigned n);
long dos_lseek(int fd, long offset, int whence);
int dos_close(int fd);

int dos_remove(const std::string &path);
int dos_rename(const std::string &from, const std::string &to);
bool dos_exists(const std::string &path);
int dos_mkdir(const std::string &path);

// Find-first over an 8.3 pattern with ? and *, ordinary files only.
struct ffblk {
    std::string ff_name; // as found on the host
    long ff_fsize = 0;
    std::string dir_;    // host directory searched
    std::string pattern_;
    void *state_ = nullptr;
};
int dos_findfirst(const std::string &pattern, ffblk *blk); // 0 found, -1 none
int dos_findnext(ffblk *blk);
void dos_findclose(ffblk *blk);
// The DOS wildcard rule on 8.3 names, without regard to case.
bool dos_wildcard_match(const std::string &pattern, const std::string &name);

// Child programs: `path` is run directly with argv[0] = `name` and the
// arguments split from the DOS command tail on blanks; no shell sees them.
// Returns the exit code 0-255, or -1 when the program cannot be started.
int dos_spawn(const std::string &path, const std::string &name, const std::string &tail);
// The command interpreter: a bare program name (and its tail) looked up in
// the current directory, then along PATH, without regard to case; a script
// without a run bit goes through /bin/sh. Returns the exit code, -1 when not
// found or not started.
int dos_system(const std::string &command);
// COMSPEC's stand-in: $SHELL, else /bin/sh.
std::string dos_comspec();

// The system's error report: "prefix: <text of errno>" on standard error.
void dos_perror(const char *prefix);

// Ends the program with `code` after restoring the terminal.
[[noreturn]] void dos_exit(int code);
