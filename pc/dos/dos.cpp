// DOS environment, date and time, the error report and the program's end.
#include "pc/dos/dos.h"
#include "pc/face/face.h"
#include "pc/face/transcript.h"
#include "pc/machine/clock.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Wraps the host's environment and clock in DOS-style calls, reports errno, and ends the program
// through one ordered list of steps. Modules register steps with dos_at_end or dos_at_exit.
// dos_exit then drains the shared list g_steps through take_next, handing the exit code from step
// to step, and finally calls std::exit.
const char *dos_getenv(const char *name) {
    return std::getenv(name);
}

int dos_putenv(const std::string &assignment) {
    size_t eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0) {
        errno = EINVAL;
        return -1;
    }
    std::string name = assignment.substr(0, eq);
    std::string value = assignment.substr(eq + 1);
    // An empty value removes the name: "FOO=" unsets FOO, and dos_getenv then answers null rather
    // than "".
    if (value.empty()) return unsetenv(name.c_str()) == 0 ? 0 : -1;
    return setenv(name.c_str(), value.c_str(), 1) == 0 ? 0 : -1;
}

void dos_gettime(dostime_t *t) {
    PcDateTime now = pc_now();
    t->hour = static_cast<unsigned char>(now.hour);
    t->minute = static_cast<unsigned char>(now.minute);
    t->second = static_cast<unsigned char>(now.second);
    t->hsecond = static_cast<unsigned char>(now.hundredths);
}

void dos_getdate(dosdate_t *d) {
    using namespace std::chrono;
    PcDateTime now = pc_now();
    d->day = static_cast<unsigned char>(now.day);
    d->month = static_cast<unsigned char>(now.month);
    d->year = static_cast<unsigned short>(now.year);
    year_month_day ymd{year{now.year}, month{static_cast<unsigned>(now.month)},
                       day{static_cast<unsigned>(now.day)}};
    // c_encoding counts from Sunday = 0, so Saturday gives 6.
    d->dayofweek = static_cast<unsigned char>(weekday{sys_days{ymd}}.c_encoding());
}

void dos_perror(const char *prefix) {
    // The stdio calls below may change errno, so it is saved first and put back for the caller.
    int e = errno;
    if (prefix && *prefix)
        std::fprintf(stderr, "%s: %s\n", prefix, std::strerror(e));
    else
        std::fprintf(stderr, "%s\n", std::strerror(e));
    std::fflush(stderr);
    errno = e;
}

namespace {

struct EndStep {
    DosEnd rank;
    int (*step)(int code);
};
int flush_transcript(int code) {
    transcript_flush();
    return code;
}
int give_back_terminal(int code) {
    face_close();
    return code;
}
int flush_streams(int code) {
    std::fflush(nullptr);
    dos_flushall();
    return code;
}
std::vector<EndStep> g_steps = {{DosEnd::transcript, flush_transcript},
                                {DosEnd::terminal, give_back_terminal},
                                {DosEnd::streams, flush_streams}};
// Stays -1 while steps of rank run are still being taken, since those may change the code.
int g_exit_code = -1;

// The next step to take: the lowest rank, the newest of it. Each is taken
// out before it runs, so that it runs once even when it ends the program.
bool take_next(EndStep *next) {
    if (g_steps.empty()) return false;
    auto best = g_steps.begin();
    // With <=, a later entry of equal rank wins, which makes equal ranks run newest first; this
    // relies on push_back and erase keeping registration order.
    for (auto it = g_steps.begin(); it != g_steps.end(); ++it)
        if (it->rank <= best->rank) best = it;
    *next = *best;
    g_steps.erase(best);
    return true;
}

} // namespace

int dos_exit_code() {
    return g_exit_code;
}

void dos_at_end(DosEnd rank, int (*step)(int code)) {
    for (const EndStep &s : g_steps)
        if (s.rank == rank && s.step == step) return;
    g_steps.push_back({rank, step});
}

void dos_at_exit(int (*hook)(int code)) {
    dos_at_end(DosEnd::run, hook);
}

void dos_exit(int code) {
    EndStep s{};
    // The list is searched afresh each time, so a step registered by a running step is still
    // taken.
    while (take_next(&s)) {
        // Past its own steps the program's code is final.
        if (s.rank != DosEnd::run) g_exit_code = code;
        // If dos_exit(0) meets a hook that returns 3, the later steps receive 3.
        code = s.step(code);
    }
    g_exit_code = code;
    std::exit(code);
}
