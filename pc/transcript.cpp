#include "pc/transcript.h"

#include "pc/cp437.h"
#include "pc/face.h"

#include <cerrno>
#include <unistd.h>

namespace {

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

} // namespace

std::string transcript_plain(const std::string &cp437) {
    std::string out, line;
    auto end_line = [&] {
        const auto first = line.find_first_not_of(' ');
        if (first != std::string::npos) {
            out.append(line, first, line.find_last_not_of(' ') - first + 1);
            out += '\n';
        }
        line.clear();
    };
    for (unsigned char c : cp437) {
        if (c == '\n') {
            end_line();
        } else if (c == '\t') {
            line += ' ';
        } else if (c == '\r' || c == '\a' || c == '\b') {
            // The console's layout and bell: nothing on paper.
            continue;
        } else if (c >= 0x20 && c < 0x7F) {
            line += static_cast<char>(c);
        } else {
            char u[4];
            line.append(u, static_cast<size_t>(cp437_utf8(c, u)));
        }
    }
    end_line();
    return out;
}

void transcript_text(const std::string &cp437) {
    if (face_has_terminal()) return;
    write_out(transcript_plain(cp437));
}
