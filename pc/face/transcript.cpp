#include "pc/face/transcript.h"

#include "pc/face/face.h"
#include "pc/machine/clock.h"
#include "pc/machine/cp437.h"
#include "pc/machine/host_write.h"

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

struct LogFile {
    int fd = -1;
    bool opened = false; // transcript_open_log ran
    std::string name;
    int dropped = 0;     // lines that did not get into it
    bool warned = false; // of a full log
    bool torn = false;   // a line got in only in part: the next starts afresh
};
LogFile g_log;

// A write that never stops the run: false when it failed. A reader that
// has gone (rushpoll | head, a log FIFO) gives EPIPE: SIGPIPE is ignored
// from the machine's start on (pc_machine_init).
bool write_all(int fd, const std::string &s) {
    return host_write_all(fd, s.data(), s.size()) == s.size();
}

void log_warning(const char *what, int err) {
    std::fprintf(stderr, "rushpoll: cannot %s the log %s (RUSHPOLL_LOG): %s; going on without it\n",
                 what, g_log.name.c_str(), std::strerror(err));
    std::fflush(stderr);
}

// What the log took of `s`: all of it, part of it before it was full, or
// -1 on an error (errno). Never waits: the log is open O_NONBLOCK, so a
// FIFO whose reader has stalled gives EAGAIN rather than hold up the run
// (and a signal that ends the run is never held up by it).
ssize_t log_write(const std::string &s) {
    const size_t done = host_write_all(g_log.fd, s.data(), s.size(), 0);
    if (done < s.size() && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    return static_cast<ssize_t>(done);
}

// One event: the date and time, the line. One write per line, so that two
// programs appending to one log do not mix their lines. A line the log
// cannot take now is dropped and counted; the log stays open, for a reader
// may catch up.
void log_line(const std::string &line) {
    if (g_log.name.empty()) return;
    if (g_log.fd < 0) {
        ++g_log.dropped;
        return;
    }
    const PcDateTime t = pc_now();
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d ", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    const std::string event = (g_log.torn ? "\n" : "") + (stamp + line) + "\n";
    errno = 0;
    const ssize_t w = log_write(event);
    if (w == static_cast<ssize_t>(event.size())) {
        g_log.torn = false;
        return;
    }
    ++g_log.dropped;
    if (w >= 0) {
        // What got in of this line, after the LF a torn one is owed.
        const ssize_t owed = g_log.torn ? 1 : 0;
        if (w >= owed) g_log.torn = w > owed;
        if (g_log.warned) return;
        g_log.warned = true;
        std::fprintf(stderr,
                     "rushpoll: the log %s (RUSHPOLL_LOG) takes nothing just now; its lines are "
                     "dropped until it does and counted in the report\n",
                     g_log.name.c_str());
        std::fflush(stderr);
        return;
    }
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

// Each of `lines` ("\n" after each) to the log.
void log_lines(const std::string &lines) {
    for (size_t at = 0; at < lines.size();) {
        const size_t nl = lines.find('\n', at);
        log_line(lines.substr(at, nl - at));
        at = nl + 1;
    }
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

void transcript_report(const std::string &shown) {
    transcript_flush();
    std::string line = shown;
    // One line, whatever it holds.
    for (char &c : line)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    std::string out;
    add_trimmed(out, line);
    emit(out, true);
}

void transcript_log(const std::string &cp437) {
    transcript_flush();
    log_lines(transcript_plain(cp437 + "\n"));
}

void transcript_log_shown(const std::string &shown) {
    transcript_flush();
    std::string lines;
    for (size_t at = 0; at <= shown.size();) {
        size_t nl = shown.find('\n', at);
        if (nl == std::string::npos) nl = shown.size();
        std::string line = shown.substr(at, nl - at);
        for (char &c : line)
            if (static_cast<unsigned char>(c) < 0x20) c = ' ';
        add_trimmed(lines, line);
        at = nl + 1;
    }
    log_lines(lines);
}

void transcript_end_note(const std::string &shown) {
    std::fprintf(stderr, "%s\n", shown.c_str());
    std::fflush(stderr);
    transcript_log_shown(shown);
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

void transcript_forget_() {
    g_partial.clear();
    g_last.clear();
    g_before.clear();
}

void transcript_open_log() {
    if (g_log.opened) return;
    g_log.opened = true;
    const char *name = std::getenv("RUSHPOLL_LOG");
    if (name == nullptr || *name == 0) return;
    g_log.name = name;
    // Close-on-exec: MDRIVER and the shell never hold it. Non-blocking for
    // good: a FIFO nobody reads fails the open at once (ENXIO), and one
    // whose reader stalls refuses a line rather than stop the run.
    g_log.fd = open(name, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (g_log.fd < 0) log_warning("open", errno);
}

int transcript_log_dropped() {
    return g_log.dropped;
}

void transcript_close_log() {
    if (g_log.fd >= 0) close(g_log.fd);
    g_log = {};
}
