#include "pc/dos/dos_lock.h"

#include "pc/dos/dos.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Kept open for the life of the program.
int g_record = -1;     // read-write, ours alone: the record lock and the text
int g_shared = -1;     // read-only, inherited by the run's children: the flock
std::string g_failure; // why the last dos_lock returned -1

void put_text(const std::string &text) {
    if (g_record < 0) return;
    // The lock does not depend on the text: a failed write changes nothing.
    // Written over the old text, then cut to length: a reader never finds
    // the file empty.
    ssize_t w;
    do {
        w = pwrite(g_record, text.data(), text.size(), 0);
    } while (w < 0 && errno == EINTR);
    if (w == static_cast<ssize_t>(text.size()) && ftruncate(g_record, w) != 0) return;
}

void read_holder(int fd, DosLockHolder *holder) {
    char buf[256] = {};
    const ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0) return;
    const char *child = std::strstr(buf, "child ");
    if (!child) return;
    char name[64] = {};
    long pid = 0;
    if (std::sscanf(child, "child %ld %63s", &pid, name) < 1 || pid <= 0) return;
    holder->child = pid;
    holder->name = name;
}

long record_holder(int fd) {
    struct flock who {};
    who.l_type = F_WRLCK;
    who.l_whence = SEEK_SET;
    if (fcntl(fd, F_GETLK, &who) == 0 && who.l_type != F_UNLCK) return who.l_pid;
    return 0;
}

bool same_file(int a, int b) {
    struct stat sa, sb;
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

void sleep_ms(long ms) {
    timespec t{ms / 1000, (ms % 1000) * 1000000};
    nanosleep(&t, nullptr);
}

// The reason, in words, that `host` could not be opened or locked (errno e).
std::string failure(const std::string &host, int e) {
    struct stat st;
    // O_NOFOLLOW says ELOOP: a link may lead anywhere, so none is followed.
    if (e == ELOOP && lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        return "it is a symbolic link";
    return std::strerror(e);
}

} // namespace

int dos_lock(const std::string &path, DosLockHolder *holder) {
    *holder = DosLockHolder{};
    g_failure.clear();
    if (g_record >= 0) return 0;
    const std::string host = dos_host_path(path);
    const int fd = open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        const int e = errno;
        g_failure = failure(host, e);
        errno = e;
        return -1;
    }
    const int shared = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    auto fail = [&](int e, const char *why = nullptr) {
        if (shared >= 0) close(shared);
        close(fd);
        g_failure = why ? why : failure(host, e);
        errno = e;
        return -1;
    };
    if (shared < 0) return fail(errno);
    // Replaced between the two opens: no lock can be trusted.
    if (!same_file(fd, shared)) return fail(EAGAIN, "it was replaced while it was being opened");

    // Children of an ended run got their end signal with it; one that ends
    // in good order takes a moment.
    int r = -1;
    for (int tries = 0; tries < 40; ++tries) {
        r = flock(shared, LOCK_EX | LOCK_NB);
        if (r == 0 || errno != EWOULDBLOCK) break;
        if ((holder->rushpoll = record_holder(fd)) > 0) break;
        sleep_ms(50);
    }
    if (r != 0) {
        const int e = errno;
        if (e != EWOULDBLOCK) return fail(e);
        if (holder->rushpoll == 0) read_holder(fd, holder);
        close(shared);
        close(fd);
        return 1;
    }
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (fcntl(fd, F_SETLK, &fl) != 0) {
        // A start that takes the record lock alone.
        const int e = errno;
        if (e != EACCES && e != EAGAIN) return fail(e);
        holder->rushpoll = record_holder(fd);
        close(shared);
        close(fd);
        return 1;
    }
    g_record = fd;
    g_shared = shared;
    dos_lock_child(0, "");
    return 0;
}

const std::string &dos_lock_failure() {
    return g_failure;
}

int dos_lock_fd() {
    return g_shared;
}

void dos_lock_child(long pid, const std::string &name) {
    std::string text = "rushpoll " + std::to_string(static_cast<long>(getpid())) + "\n";
    if (pid > 0) text += "child " + std::to_string(pid) + " " + (name.empty() ? "?" : name) + "\n";
    put_text(text);
}
