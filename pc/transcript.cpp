#include "pc/transcript.h"

#include "pc/cp437.h"
#include "pc/face.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace {

std::string g_partial; // console text after the last LF

void write_out(const std::string &s) {
    const char *p = s.data();
    size_t n = s.size();
    while (n > 0) {
        ssize_t w = write(STDOUT_FILENO, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return; // a closed or full output never stops a run
        p += w;
        n -= static_cast<size_t>(w);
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
    if (face_has_terminal()) return;
    static const bool hooked = std::atexit(transcript_flush) == 0;
    (void)hooked;
    std::string out;
    glyphs(cp437, g_partial, [&](const std::string &l) { add_trimmed(out, l); });
    write_out(out);
}

void transcript_line(const std::string &cp437) {
    if (face_has_terminal()) return;
    transcript_flush();
    write_out(transcript_plain(cp437 + "\n"));
}

void transcript_flush() {
    if (g_partial.empty()) return;
    std::string out;
    add_trimmed(out, g_partial);
    g_partial.clear();
    write_out(out);
}
