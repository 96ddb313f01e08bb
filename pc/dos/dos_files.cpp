// DOS files: streams in text and binary mode, handles, and the directory
// operations (delete, rename, existence, mkdir).
#include "pc/dos/dos.h"
#include "pc/dos/vformat.h"
#include "pc/machine/host_write.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// A stream is a host descriptor with one block buffer for reading and one
// for writing; text reads find line ends a block of bytes at a time and
// look for Ctrl-Z once per block, and a line can be looked at where it lies
// in the buffer, so a long log is read at close to the disk's pace.
struct DOSFILE {
    int fd = -1;
    bool text = true;
    bool can_read = false, can_write = false;
    std::unique_ptr<char[]> rbuf;
    size_t rcap = 0;
    size_t pos = 0, end = 0; // the unread bytes: rbuf[pos, end)
    size_t filled = 0;       // bytes read from fd into rbuf (end < filled at a Ctrl-Z)
    bool zmark = false;      // rbuf ends at a Ctrl-Z: no data beyond until a seek
    bool ctrl_z = false;     // a read met the Ctrl-Z
    bool eof = false;        // a read met the end of the file
    int error = 0;           // errno of the first read or write that failed
    std::string wbuf;        // bytes not written yet
    DOSFILE *next = nullptr; // open streams, for the flush at exit
};

namespace {

constexpr char CTRL_Z = 0x1A;
constexpr size_t READ_BLOCK = 128 << 10;
constexpr size_t WRITE_BLOCK = 64 << 10;
// Bytes after the read buffer (zeroed), so that a line end is looked for
// 16 bytes at a time without reading past it.
constexpr size_t READ_SLACK = 16;

DOSFILE *g_open = nullptr;

void unlink_stream(DOSFILE *f) {
    for (DOSFILE **p = &g_open; *p; p = &(*p)->next)
        if (*p == f) {
            *p = f->next;
            return;
        }
}

bool write_fd(DOSFILE *f, const char *p, size_t n) {
    if (host_write_all(f->fd, p, n) == n) return true;
    if (!f->error) f->error = errno;
    return false;
}

bool flush_writes(DOSFILE *f) {
    if (f->wbuf.empty()) return f->error == 0;
    bool ok = f->error == 0 && write_fd(f, f->wbuf.data(), f->wbuf.size());
    f->wbuf.clear();
    return ok;
}

// Unread bytes go back to the descriptor's position, so that a write or a
// tell after a read sees the stream's place.
void drop_reads(DOSFILE *f) {
    if (f->filled > f->pos) lseek(f->fd, -static_cast<off_t>(f->filled - f->pos), SEEK_CUR);
    f->pos = f->end = f->filled = 0;
    f->zmark = false;
}

// Reads the next block after the `keep` unread bytes, which move to the
// front of the buffer (the start of a line that goes on past them); false
// when no new data came (the end of the file, a Ctrl-Z in text mode, or an
// error, which is kept).
bool fill(DOSFILE *f, size_t keep = 0) {
    if (f->zmark || f->error) return false;
    if (!f->wbuf.empty() && !flush_writes(f)) return false;
    if (!f->rbuf) {
        f->rcap = READ_BLOCK;
        struct stat st;
        if (fstat(f->fd, &st) == 0 && st.st_size >= 0 &&
            static_cast<size_t>(st.st_size) + 1 < READ_BLOCK)
            f->rcap = std::max<size_t>(4096, static_cast<size_t>(st.st_size) + 1);
        f->rbuf.reset(new char[f->rcap + READ_SLACK]());
    }
    if (keep > f->rcap / 2) {
        // A line longer than half the buffer: room for the next block.
        std::unique_ptr<char[]> wider(new char[2 * f->rcap + READ_SLACK]());
        std::memcpy(wider.get(), f->rbuf.get() + f->pos, keep);
        f->rbuf = std::move(wider);
        f->rcap *= 2;
    } else if (keep > 0) {
        std::memmove(f->rbuf.get(), f->rbuf.get() + f->pos, keep);
    }
    f->pos = 0;
    f->end = f->filled = keep;
    ssize_t r;
    do {
        r = read(f->fd, f->rbuf.get() + keep, f->rcap - keep);
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
        if (!f->error) f->error = errno;
        return false;
    }
    if (r == 0) {
        f->eof = true;
        return false;
    }
    f->filled = f->end = keep + static_cast<size_t>(r);
    if (f->text) {
        if (const void *z = std::memchr(f->rbuf.get() + keep, CTRL_Z, static_cast<size_t>(r))) {
            f->end = static_cast<size_t>(static_cast<const char *>(z) - f->rbuf.get());
            f->zmark = true;
            return f->end > keep;
        }
    }
    return true;
}

int raw_getc(DOSFILE *f) {
    if (f->pos == f->end && !fill(f)) {
        if (f->zmark) f->ctrl_z = true;
        return EOF;
    }
    return static_cast<unsigned char>(f->rbuf[f->pos++]);
}

// The next byte without taking it; like a getc and ungetc, a look past the
// end of the file counts as meeting it, a look at a Ctrl-Z does not.
int raw_peek(DOSFILE *f) {
    if (f->pos == f->end && !fill(f)) return EOF;
    return static_cast<unsigned char>(f->rbuf[f->pos]);
}

// A text stream's next character with CR LF as "\n"; EOF at Ctrl-Z.
int text_getc(DOSFILE *f) {
    int c = raw_getc(f);
    if (c == '\r' && raw_peek(f) == '\n') {
        ++f->pos;
        return '\n';
    }
    return c;
}

bool can_read(DOSFILE *f) {
    if (!f->can_read && !f->error) f->error = EBADF;
    return f->can_read && !f->ctrl_z;
}

int stream_getc(DOSFILE *f) {
    if (!can_read(f)) return EOF;
    return f->text ? text_getc(f) : raw_getc(f);
}

bool put_bytes(DOSFILE *f, const char *p, size_t n) {
    if (!f->can_write) {
        if (!f->error) f->error = EBADF;
        return false;
    }
    if (f->error) return false;
    if (f->end > f->pos || f->filled) drop_reads(f);
    if (!f->text) {
        f->wbuf.append(p, n);
    } else {
        while (n > 0) {
            const void *lf = std::memchr(p, '\n', n);
            size_t run = lf ? static_cast<size_t>(static_cast<const char *>(lf) - p) : n;
            f->wbuf.append(p, run);
            if (!lf) break;
            f->wbuf += "\r\n";
            p += run + 1;
            n -= run + 1;
        }
    }
    return f->wbuf.size() < WRITE_BLOCK || flush_writes(f);
}

// The first LF of b[0, limit) in a read buffer, else null. Lines are
// short: a call to memchr for each costs more than this search, whose last
// 16 bytes may reach into the buffer's slack.
const char *find_lf(const char *b, size_t limit) {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    for (size_t i = 0; i < limit; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i));
        if (const int m = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf))) {
            const size_t at = i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(m)));
            return at < limit ? b + at : nullptr;
        }
    }
    return nullptr;
#else
    return static_cast<const char *>(std::memchr(b, '\n', limit));
#endif
}

// Copies the next line (at most `want` characters, as text_getc would give
// them) to `out`; true when a line end was taken.
bool take_line(DOSFILE *f, char *out, int want, int *len) {
    const char *b = f->rbuf.get() + f->pos;
    const size_t avail = f->end - f->pos;
    const size_t w = static_cast<size_t>(want);
    if (const void *lf = std::memchr(b, '\n', std::min(avail, w + 1))) {
        const size_t i = static_cast<size_t>(static_cast<const char *>(lf) - b);
        const bool crlf = f->text && i > 0 && b[i - 1] == '\r';
        const size_t chars = crlf ? i : i + 1;
        if (chars <= w) {
            std::memcpy(out, b, chars - 1);
            out[chars - 1] = '\n';
            f->pos += i + 1;
            *len += static_cast<int>(chars);
            return true;
        }
    }
    size_t k = std::min(avail, w);
    // A CR last in the block may begin a CR LF in the next one.
    const bool cr_at_end = f->text && k == avail && b[k - 1] == '\r';
    if (cr_at_end) --k;
    std::memcpy(out, b, k);
    f->pos += k;
    *len += static_cast<int>(k);
    if (cr_at_end) {
        int c = text_getc(f);
        out[k] = static_cast<char>(c);
        ++*len;
        return c == '\n';
    }
    return false;
}

// The line at the stream's place when it ends within the block and within
// `w` characters, as take_line decides it: its length, its line end taken;
// else 0. Inlined: it is the common path of every line.
[[gnu::always_inline]] inline int whole_line(DOSFILE *f, size_t w, DosLine *line) {
    const char *b = f->rbuf.get() + f->pos;
    if (const char *lf = find_lf(b, std::min(f->end - f->pos, w + 1))) {
        const size_t i = static_cast<size_t>(lf - b);
        const bool crlf = f->text && i > 0 && b[i - 1] == '\r';
        const size_t chars = crlf ? i : i + 1;
        if (chars <= w) {
            *line = {b, chars - 1, true};
            f->pos += i + 1;
            return static_cast<int>(chars);
        }
    }
    return 0;
}

// dos_fgetview at a block's end, at the end of the data, for a line longer
// than the caller's, or on a stream that cannot be read; out of line, so
// that the common path saves no registers.
[[gnu::noinline]] int view_the_hard_way(DOSFILE *f, int n, DosLine *line) {
    *line = DosLine{};
    if (n <= 0 || !can_read(f) || n == 1) return 0;
    const size_t w = static_cast<size_t>(n - 1);
    if (f->pos == f->end && !fill(f)) {
        if (f->zmark) f->ctrl_z = true;
        return 0;
    }
    for (;;) {
        if (const int got = whole_line(f, w, line)) return got;
        const char *b = f->rbuf.get() + f->pos;
        const size_t avail = f->end - f->pos;
        // A CR last may begin a CR LF: dos_fgetline looks one byte past it.
        const bool cr_last = f->text && b[avail - 1] == '\r';
        if (avail > w || (avail == w && !cr_last)) {
            *line = {b, w, false};
            f->pos += w;
            return static_cast<int>(w);
        }
        if (!fill(f, avail)) {
            // dos_fgetline meets the Ctrl-Z unless its look past a CR
            // filled the line.
            if (f->zmark && !(cr_last && avail == w)) f->ctrl_z = true;
            *line = {f->rbuf.get() + f->pos, avail, false};
            f->pos = f->end;
            return static_cast<int>(avail);
        }
    }
}

// Opens the DOS path `path` with `flags` (create mode 0666), a regular file
// only: non-blocking while we look, so that a FIFO or device in a file's
// place never hangs the program; a directory gives EISDIR, anything else
// that is no regular file ENODEV. Handle, or -1 with errno.
int open_regular(const std::string &path, int flags) {
    const std::string host = dos_host_path(path);
    if (host.empty()) {
        errno = ENOENT;
        return -1;
    }
    int fd = open(host.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return -1;
    struct stat st;
    int e = 0;
    if (fstat(fd, &st) != 0)
        e = errno;
    else if (!S_ISREG(st.st_mode))
        e = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
    if (e != 0) {
        close(fd);
        errno = e;
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

namespace {

// A stream on the handle `fd` opened for `mode` (checked by parse_mode).
DOSFILE *new_stream(int fd, const char *mode, bool text) {
    const bool plus = std::strchr(mode, '+') != nullptr;
    auto *f = new DOSFILE;
    f->fd = fd;
    f->text = text;
    f->can_read = plus || mode[0] == 'r';
    f->can_write = plus || mode[0] != 'r';
    f->next = g_open;
    g_open = f;
    return f;
}

DOSFILE *open_stream(const std::string &path, const char *mode, int extra) {
    if (!mode || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a')) {
        errno = EINVAL;
        return nullptr;
    }
    bool plus = false, text = true;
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
    int flags = plus ? O_RDWR : mode[0] == 'r' ? O_RDONLY : O_WRONLY;
    if (mode[0] == 'w') flags |= O_CREAT | O_TRUNC;
    if (mode[0] == 'a') flags |= O_CREAT | O_APPEND;
    const int fd = open_regular(path, flags | extra);
    if (fd < 0) return nullptr;
    return new_stream(fd, mode, text);
}

} // namespace

DOSFILE *dos_fopen(const std::string &path, const char *mode) {
    return open_stream(path, mode, 0);
}

DOSFILE *dos_fopen_own(const std::string &path, const char *mode) {
    return open_stream(path, mode, O_NOFOLLOW);
}

int dos_create_new(const std::string &path) {
    const std::string host = dos_host_path(path);
    if (host.empty()) {
        errno = ENOENT;
        return -1;
    }
    struct stat st;
    const bool old = lstat(host.c_str(), &st) == 0;
    if (old && S_ISLNK(st.st_mode)) {
        errno = ELOOP;
        return -1;
    }
    if (old && !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        return -1;
    }
    if (old && unlink(host.c_str()) != 0 && errno != ENOENT) return -1;
    int fd = open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    // The file the sysop had keeps its owner (where allowed) and bits.
    if (old) {
        if (fchown(fd, st.st_uid, st.st_gid) != 0) errno = 0;
        fchmod(fd, st.st_mode & 07777);
    }
    return fd;
}

DOSFILE *dos_fcreate(const std::string &path, const char *mode) {
    if (!mode || mode[0] != 'w' || (mode[1] && mode[1] != 't' && mode[1] != 'b') ||
        (mode[1] && mode[2])) {
        errno = EINVAL;
        return nullptr;
    }
    const int fd = dos_create_new(path);
    if (fd < 0) return nullptr;
    return new_stream(fd, mode, mode[1] != 'b');
}

bool dos_is_link(const std::string &path) {
    const std::string host = dos_host_path(path);
    struct stat st;
    return !host.empty() && lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

int dos_fclose(DOSFILE *f) {
    if (!f) return EOF;
    unlink_stream(f);
    bool ok = flush_writes(f);
    int e = f->error;
    if (close(f->fd) != 0 && ok) {
        ok = false;
        e = errno;
    }
    delete f;
    if (!ok) errno = e ? e : EIO;
    return ok ? 0 : EOF;
}

void dos_flushall() {
    for (DOSFILE *f = g_open; f; f = f->next)
        flush_writes(f);
}

int dos_fgetc(DOSFILE *f) {
    return stream_getc(f);
}

char *dos_fgets(char *buf, int n, DOSFILE *f) {
    int len = dos_fgetline(buf, n, f);
    if (n <= 0 || (len == 0 && n > 1)) return nullptr;
    return buf;
}

int dos_fgetline(char *buf, int n, DOSFILE *f) {
    if (n <= 0) return 0;
    int len = 0;
    if (can_read(f)) {
        while (len < n - 1) {
            if (f->pos == f->end && !fill(f)) {
                if (f->zmark) f->ctrl_z = true;
                break;
            }
            if (take_line(f, buf + len, n - 1 - len, &len)) break;
        }
    }
    buf[len] = '\0';
    return len;
}

int dos_fgetview(DOSFILE *f, int n, DosLine *line) {
    // Most lines lie whole in the block. Bytes held mean a stream that
    // reads and has not met its Ctrl-Z.
    if (n > 1 && f->pos < f->end)
        if (const int got = whole_line(f, static_cast<size_t>(n - 1), line)) return got;
    return view_the_hard_way(f, n, line);
}

int dos_fputc(int c, DOSFILE *f) {
    const char ch = static_cast<char>(c);
    return put_bytes(f, &ch, 1) ? static_cast<unsigned char>(c) : EOF;
}

int dos_fputs(const char *s, DOSFILE *f) {
    return put_bytes(f, s, std::strlen(s)) ? 0 : EOF;
}

int dos_fprintf(DOSFILE *f, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string text;
    bool ok = vformat(&text, fmt, ap);
    va_end(ap);
    if (!ok) return -1;
    return put_bytes(f, text.data(), text.size()) ? static_cast<int>(text.size()) : -1;
}

size_t dos_fread(void *buf, size_t size, size_t n, DOSFILE *f) {
    if (size == 0 || n == 0) return 0;
    auto *p = static_cast<unsigned char *>(buf);
    size_t total = size * n, got = 0;
    if (!f->text && can_read(f)) {
        while (got < total && (f->pos < f->end || fill(f))) {
            const size_t k = std::min(total - got, f->end - f->pos);
            std::memcpy(p + got, f->rbuf.get() + f->pos, k);
            f->pos += k;
            got += k;
        }
        return got / size;
    }
    while (got < total) {
        int c = stream_getc(f);
        if (c == EOF) break;
        p[got++] = static_cast<unsigned char>(c);
    }
    return got / size;
}

size_t dos_fwrite(const void *buf, size_t size, size_t n, DOSFILE *f) {
    if (size == 0 || n == 0) return 0;
    return put_bytes(f, static_cast<const char *>(buf), size * n) ? n : 0;
}

int dos_fseek(DOSFILE *f, long offset, int whence) {
    if (!flush_writes(f)) return -1;
    if (whence == SEEK_CUR) offset -= static_cast<long>(f->filled - f->pos);
    f->pos = f->end = f->filled = 0;
    f->zmark = f->ctrl_z = f->eof = false;
    return lseek(f->fd, offset, whence) < 0 ? -1 : 0;
}

long dos_ftell(DOSFILE *f) {
    off_t at = lseek(f->fd, 0, SEEK_CUR);
    if (at < 0) return -1;
    return static_cast<long>(at) - static_cast<long>(f->filled - f->pos) +
           static_cast<long>(f->wbuf.size());
}

void dos_rewind(DOSFILE *f) {
    dos_fseek(f, 0, SEEK_SET);
    f->error = 0;
}

int dos_feof(DOSFILE *f) {
    return f->ctrl_z || f->eof ? 1 : 0;
}

int dos_ferror(DOSFILE *f) {
    return f->error;
}

void dos_clearerr(DOSFILE *f) {
    f->error = 0;
    f->eof = f->ctrl_z = false;
}

int dos_fflush(DOSFILE *f) {
    return flush_writes(f) ? 0 : EOF;
}

bool dos_link_trusted(const std::string &path) {
    const std::string host = dos_host_path(path);
    struct stat st, to;
    return !host.empty() && lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
           stat(host.c_str(), &to) == 0 && S_ISREG(to.st_mode) &&
           (st.st_uid == 0 || st.st_uid == to.st_uid);
}

bool dos_dir_link_foreign(const std::string &path) {
    const std::string host = dos_host_path(path);
    struct stat st, to;
    return !host.empty() && lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
           stat(host.c_str(), &to) == 0 && S_ISDIR(to.st_mode) && st.st_uid != 0 &&
           st.st_uid != to.st_uid;
}

int dos_open_rw_create(const std::string &path) {
    // A link leads only where its maker owns the file (or is root); none
    // creates a file elsewhere.
    if (dos_is_link(path) && !dos_link_trusted(path)) {
        errno = ELOOP;
        return -1;
    }
    return open_regular(path, O_RDWR | O_CREAT);
}

int dos_open_read(const std::string &path) {
    return open_regular(path, O_RDONLY);
}

bool dos_peek(const std::string &path, long at, void *buf, unsigned n) {
    int fd = -1;
    if (!path.empty() && path[0] == '/') {
        std::string as_written = path;
        std::replace(as_written.begin(), as_written.end(), '\\', '/');
        fd = open(as_written.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0) fd = dos_open_read(dos_host_path(path));
    if (fd < 0) return false;
    const bool whole = pread(fd, buf, n, at) == static_cast<ssize_t>(n);
    close(fd);
    return whole;
}

int dos_read(int fd, void *buf, unsigned n) {
    auto *p = static_cast<char *>(buf);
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
    return host_write_all(fd, buf, n) == n ? static_cast<int>(n) : -1;
}

long dos_lseek(int fd, long offset, int whence) {
    return static_cast<long>(lseek(fd, offset, whence));
}

int dos_close(int fd) {
    return close(fd);
}

int dos_remove(const std::string &path) {
    std::string host = dos_host_path(path);
    return unlink(host.empty() ? "" : host.c_str());
}

int dos_rename(const std::string &from, const std::string &to) {
    const std::string src = dos_host_path(from), dst = dos_host_path(to);
    // The kernel refuses an existing name in the same step as the rename;
    // only a file system that cannot (EINVAL) gets a look first.
    if (renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    struct stat st;
    if (lstat(dst.c_str(), &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return rename(src.c_str(), dst.c_str());
}

int dos_fcommit(DOSFILE *f) {
    if (!flush_writes(f)) {
        errno = f->error;
        return -1;
    }
    if (fsync(f->fd) != 0) {
        if (!f->error) f->error = errno;
        return -1;
    }
    return 0;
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
    if (rename(src.c_str(), dst.c_str()) != 0) return -1;
    return dos_commit_dir(to);
}

int dos_commit_dir(const std::string &path) {
    // A new name is on the disk only once its directory is.
    const std::string host = dos_host_path(path);
    const size_t slash = host.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : host.substr(0, slash);
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    int rc = fsync(fd);
    const int e = errno;
    close(fd);
    errno = e;
    return rc == 0 ? 0 : -1;
}

bool dos_exists(const std::string &path) {
    std::string host = dos_host_path(path);
    struct stat st;
    return !host.empty() && stat(host.c_str(), &st) == 0;
}

int dos_mkdir(const std::string &path) {
    std::string host = dos_host_path(path);
    return mkdir(host.empty() ? "" : host.c_str(), 0777);
}
