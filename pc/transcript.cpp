#include "pc/transcript.h"

#include "pc/clock.h"
#include "pc/cp437.h"
#include "pc/face.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

std::string g_partial; // console text after the last LF
std::string g_last;    // the last line taken
std::string g_before;  // the one before it

struct LOG {
    int fd = -1;
    bool opened = false; // transcript_open_log ran
    std::string name;
};
LOG g_log;

// A write that never stops the run: false when it failed. A reader that
// has gone (rushpoll | head, a log FIFO) gives EPIPE: SIGPIPE is ignored
// from the machine's start on (pc_machine_init).
bool write_all(int fd, const std::string &s) {
    const char *p = s.data();
    size_t n = s.size();
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

void log_warning(const char *what, int err) {
    std::fprintf(stderr, "rushpoll: cannot %s the log %s (RUSHPOLL_LOG): %s; going on without it\n",
                 what, g_log.name.c_str(), std::strerror(err));
    std::fflush(stderr);
}

// One event: the date and time, the line. One write per line, so that two
// programs appending to one log do not mix their lines.
void log_line(const std::string &line) {
    if (g_log.fd < 0) return;
    const PcDateTime t = pc_now();
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d ", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    if (write_all(g_log.fd, stamp + line + "\n")) return;
    const int err = errno ? errno : EIO;
    close(g_log.fd);
    g_log.fd = -1;
    log_warning("write", err);
}

// Finished lines ("\n" after each): to standard output when asked, each to
// the log.
void emit(const std::string &lines, bool to_stdout) {
    if (lines.empty()) return;
    if (to_stdout) write_all(STDOUT_FILENO, lines);
    size_t at = 0;
    while (at < lines.size()) {
        const size_t nl = lines.find('\n', at);
        g_before = std::move(g_last);
        g_last = lines.substr(at, nl - at);
        log_line(g_last);
        at = nl + 1;
    }
}

// Appends the glyphs of `cp437` to `line`; each LF hands the line to `out`.
template <class Out> void glyphs(const std::string &cp437, std::string &line, Out out) {
    for (unsigned char c : cp437) {
        if (c == '\n') {
            out(line);
            line.clear();
        } else if (c == '\t') {
            line += ' ';
        } else if (c == '\r' || c == '\a' || c == '\b') {
            continue; // the console's layout and bell: nothing on paper
        } else if (c >= 0x20 && c < 0x7F) {
            line += static_cast<char>(c);
        } else {
            char u[4];
            line.append(u, static_cast<size_t>(cp437_utf8(c, u)));
        }
    }
}

void add_trimmed(std::string &out, const std::string &line) {
    const auto first = line.find_first_not_of(' ');
    if (first == std::string::npos) return;
    out.append(line, first, line.find_last_not_of(' ') - first + 1);
    out += '\n';
}

} // namespace

std::string transcript_plain(const std::string &cp437) {
    std::string out, line;
    glyphs(cp437, line, [&](const std::string &l) { add_trimmed(out, l); });
    add_trimmed(out, line);
    return out;
}

void transcript_text(const std::string &cp437) {
    static const bool hooked = std::atexit(transcript_flush) == 0;
    (void)hooked;
    std::string out;
    glyphs(cp437, g_partial, [&](const std::string &l) { add_trimmed(out, l); });
    emit(out, !face_has_terminal());
}

void transcript_line(const std::string &cp437) {
    transcript_flush();
    emit(transcript_plain(cp437 + "\n"), !face_has_terminal());
}

void transcript_report(const std::string &cp437) {
    transcript_flush();
    emit(transcript_plain(cp437 + "\n"), true);
}

void transcript_log(const std::string &cp437) {
    transcript_flush();
    const std::string lines = transcript_plain(cp437 + "\n");
    for (size_t at = 0; at < lines.size();) {
        const size_t nl = lines.find('\n', at);
        log_line(lines.substr(at, nl - at));
        at = nl + 1;
    }
}

void transcript_flush() {
    if (g_partial.empty()) return;
    std::string out;
    add_trimmed(out, g_partial);
    g_partial.clear();
    emit(out, !face_has_terminal());
}

const std::string &transcript_before_last() {
    return g_before;
}

const std::string &transcript_last() {
    return g_last;
}

void transcript_open_log() {
    if (g_log.opened) return;
    g_log.opened = true;
    const char *name = std::getenv("RUSHPOLL_LOG");
    if (name == nullptr || *name == 0) return;
    g_log.name = name;
    // Close-on-exec: MDRIVER and the shell never hold it. A FIFO nobody
    // reads must not hold up the start.
    g_log.fd = open(name, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (g_log.fd < 0) {
        log_warning("open", errno);
        return;
    }
    const int flags = fcntl(g_log.fd, F_GETFL);
    if (flags >= 0) fcntl(g_log.fd, F_SETFL, flags & ~O_NONBLOCK);
}

void transcript_close_log() {
    if (g_log.fd >= 0) close(g_log.fd);
    g_log = {};
}
