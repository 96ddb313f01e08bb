// DOS files: streams in text and binary mode, handles, and the directory
// operations (delete, rename, existence, mkdir).
#include "pc/dos.h"
#include "pc/vformat.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// A stream as the callers hold it: made by dos_fopen, and freed together with its FILE by
// dos_fclose. The FILE itself is always opened in binary, so the text translation happens in the
// functions here.
struct DOSFILE {
    FILE *fp = nullptr;
    bool text = true;
    bool ctrl_z = false; // a text stream met Ctrl-Z: end of file until a seek
};

namespace {

constexpr int CTRL_Z = 0x1A;

// One thread: the stdio locks only cost time on the line-by-line scans.
inline int getc_(FILE *fp) {
    return getc_unlocked(fp);
}
inline int putc_(int c, FILE *fp) {
    return putc_unlocked(c, fp);
}

// A text stream's next character with CR LF as "\n"; EOF at Ctrl-Z.
int text_getc(DOSFILE *f) {
    if (f->ctrl_z) return EOF;
    int c = getc_(f->fp);
    // The Ctrl-Z byte has been read by now, so the flag is what makes later reads stop here too
    // instead of running on into the bytes behind it.
    if (c == CTRL_Z) {
        f->ctrl_z = true;
        return EOF;
    }
    if (c == '\r') {
        int next = getc_(f->fp);
        if (next == '\n') return '\n';
        // A CR without LF is returned as it is and the byte after it put back: "A\rB" reads as
        // three characters. A Ctrl-Z put back this way ends the stream on the next call.
        if (next != EOF) std::ungetc(next, f->fp);
    }
    return c;
}

int stream_getc(DOSFILE *f) {
    return f->text ? text_getc(f) : getc_(f->fp);
}

int stream_putc(int c, DOSFILE *f) {
    // One "\n" becomes two bytes in the file. If the CR cannot be written, the LF is not tried.
    if (f->text && c == '\n' && putc_('\r', f->fp) == EOF) return EOF;
    return putc_(c, f->fp);
}

} // namespace

DOSFILE *dos_fopen(const std::string &path, const char *mode) {
    if (!mode || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a')) {
        errno = EINVAL;
        return nullptr;
    }
    bool plus = false, text = true;
    // Text is the default; where both "b" and "t" are given, the last one wins. Any other letter
    // refuses the mode before a file is touched.
    for (const char *m = mode + 1; *m; ++m) {
        if (*m == '+')
            plus = true;
        else if (*m == 'b')
            text = false;
        else if (*m == 't')
            text = true;
        else {
            errno = EINVAL;
            return nullptr;
        }
    }
    std::string host_mode(1, mode[0]);
    if (plus) host_mode += '+';
    host_mode += "be"; // bytes as they are; closed on exec
    std::string host = dos_host_path(path);
    if (host.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    FILE *fp = std::fopen(host.c_str(), host_mode.c_str());
    if (!fp) return nullptr;
    auto *f = new DOSFILE;
    f->fp = fp;
    f->text = text;
    return f;
}

int dos_fclose(DOSFILE *f) {
    if (!f) return EOF;
    // The object goes even when fclose fails, so `f` must not be used again. The result still
    // matters: the last buffered bytes are written here.
    int r = std::fclose(f->fp);
    delete f;
    return r;
}

int dos_fgetc(DOSFILE *f) {
    return stream_getc(f);
}

// Reads at most n - 1 characters and keeps the "\n". A last line without one is returned as it is;
// null comes only when nothing could be read or n is not positive. With n = 1 nothing is read and
// the result is "".
char *dos_fgets(char *buf, int n, DOSFILE *f) {
    if (n <= 0) return nullptr;
    int len = 0;
    while (len < n - 1) {
        int c = stream_getc(f);
        if (c == EOF) break;
        buf[len++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buf[len] = '\0';
    if (len == 0 && n > 1) return nullptr;
    return buf;
}

int dos_fputc(int c, DOSFILE *f) {
    // Through unsigned char, byte 255 comes back as 255 and cannot be mistaken for EOF.
    return stream_putc(static_cast<unsigned char>(c), f) == EOF ? EOF
                                                                : static_cast<unsigned char>(c);
}

int dos_fputs(const char *s, DOSFILE *f) {
    for (; *s; ++s)
        if (stream_putc(static_cast<unsigned char>(*s), f) == EOF) return EOF;
    return 0;
}

int dos_fprintf(DOSFILE *f, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string text;
    bool ok = vformat(&text, fmt, ap);
    va_end(ap);
    if (!ok) return -1;
    for (char c : text)
        if (stream_putc(static_cast<unsigned char>(c), f) == EOF) return -1;
    // The count is that of the formatted text, without added CRs: "A\n" on a text stream returns
    // 2, though three bytes are written.
    return static_cast<int>(text.size());
}

size_t dos_fread(void *buf, size_t size, size_t n, DOSFILE *f) {
    if (size == 0 || n == 0) return 0;
    if (!f->text) return std::fread(buf, size, n, f->fp);
    auto *p = static_cast<unsigned char *>(buf);
    size_t total = size * n, got = 0;
    while (got < total) {
        int c = text_getc(f);
        if (c == EOF) break;
        p[got++] = static_cast<unsigned char>(c);
    }
    // Only whole items count: 10 characters with a size of 4 give 2, and the other two characters
    // are in `buf` and gone from the stream.
    return got / size;
}

size_t dos_fwrite(const void *buf, size_t size, size_t n, DOSFILE *f) {
    if (size == 0 || n == 0) return 0;
    if (!f->text) return std::fwrite(buf, size, n, f->fp);
    const auto *p = static_cast<const unsigned char *>(buf);
    size_t total = size * n, put = 0;
    while (put < total && stream_putc(p[put], f) != EOF)
        ++put;
    // `put` counts bytes of the caller's buffer; the CRs added on the way out are not in it.
    return put / size;
}

int dos_fseek(DOSFILE *f, long offset, int whence) {
    // Forgetting the Ctrl-Z lets reading start again at the new place. Offsets are those of the
    // host file, where CR LF is two bytes.
    f->ctrl_z = false;
    return std::fseek(f->fp, offset, whence);
}

long dos_ftell(DOSFILE *f) {
    return std::ftell(f->fp);
}

void dos_rewind(DOSFILE *f) {
    f->ctrl_z = false;
    std::rewind(f->fp);
}

int dos_feof(DOSFILE *f) {
    return f->ctrl_z || std::feof(f->fp) ? 1 : 0;
}

int dos_fflush(DOSFILE *f) {
    return std::fflush(f->fp);
}

int dos_open_rw_create(const std::string &path) {
    std::string host = dos_host_path(path);
    if (host.empty()) {
        errno = ENOENT;
        return -1;
    }
    // Without O_TRUNC an existing file keeps its contents.
    return open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
}

int dos_read(int fd, void *buf, unsigned n) {
    auto *p = static_cast<char *>(buf);
    // Short reads are carried on, so fewer than n bytes mean end of file or an error after some
    // data. With 60 of 100 bytes read, an error returns 60; -1 is for an error before the first
    // byte.
    unsigned got = 0;
    while (got < n) {
        ssize_t r = read(fd, p + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return got ? static_cast<int>(got) : -1;
        if (r == 0) break;
        got += static_cast<unsigned>(r);
    }
    return static_cast<int>(got);
}

int dos_write(int fd, const void *buf, unsigned n) {
    const auto *p = static_cast<const char *>(buf);
    unsigned put = 0;
    while (put < n) {
        ssize_t r = write(fd, p + put, n - put);
        if (r < 0 && errno == EINTR) continue;
        // Unlike dos_read, an error after a partial write is still -1; the bytes already written
        // stay in the file.
        if (r < 0) return -1;
        put += static_cast<unsigned>(r);
    }
    return static_cast<int>(put);
}

long dos_lseek(int fd, long offset, int whence) {
    return static_cast<long>(lseek(fd, offset, whence));
}

int dos_close(int fd) {
    return close(fd);
}

int dos_remove(const std::string &path) {
    std::string host = dos_host_path(path);
    // The empty path makes unlink fail with ENOENT, so errno is set without a check of its own.
    return unlink(host.empty() ? "" : host.c_str());
}

int dos_rename(const std::string &from, const std::string &to) {
    std::string src = dos_host_path(from), dst = dos_host_path(to);
    struct stat st;
    // rename() would silently replace the target, where DOS refuses. lstat also counts a link that
    // leads nowhere as a name in use.
    if (lstat(dst.c_str(), &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return rename(src.c_str(), dst.c_str());
}

int dos_fcommit(DOSFILE *f) {
    // fsync only reaches what the kernel has, so the stdio buffer must be flushed first.
    if (std::fflush(f->fp) != 0) return -1;
    return fsync(fileno(f->fp));
}

int dos_commit(int fd) {
    return fsync(fd);
}

int dos_replace(const std::string &from, const std::string &to) {
    std::string src = dos_host_path(from), dst = dos_host_path(to);
    if (src.empty() || dst.empty()) {
        errno = ENOENT;
        return -1;
    }
    // Here an existing target is meant to go: rename() swaps the name in one step, so a reader
    // opens either the old file or the new one.
    if (rename(src.c_str(), dst.c_str()) != 0) return -1;
    // The new name must be on the disk before the old file's copy goes.
    const size_t slash = dst.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : dst.substr(0, slash);
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The rename has already happened, so trouble with the directory does not change the result.
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
    return 0;
}

bool dos_exists(const std::string &path) {
    std::string host = dos_host_path(path);
    struct stat st;
    // stat follows links: one that leads nowhere does not exist here, though dos_rename treats its
    // name as taken.
    return !host.empty() && stat(host.c_str(), &st) == 0;
}

int dos_mkdir(const std::string &path) {
    std::string host = dos_host_path(path);
    return mkdir(host.empty() ? "" : host.c_str(), 0777);
}
