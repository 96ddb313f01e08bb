// DOS environment, date and time, the error report and the program's end.
#include "pc/dos/dos.h"
#include "pc/machine/clock.h"
#include "pc/face/face.h"
#include "pc/face/transcript.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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
    d->dayofweek = static_cast<unsigned char>(weekday{sys_days{ymd}}.c_encoding());
}

void dos_perror(const char *prefix) {
    int e = errno;
    if (prefix && *prefix)
        std::fprintf(stderr, "%s: %s\n", prefix, std::strerror(e));
    else
        std::fprintf(stderr, "%s\n", std::strerror(e));
    std::fflush(stderr);
    errno = e;
}

namespace {

std::vector<int (*)(int)> g_exit_hooks;
int g_exit_code = -1;

} // namespace

int dos_exit_code() {
    return g_exit_code;
}

void dos_at_exit(int (*hook)(int code)) {
    for (auto h : g_exit_hooks)
        if (h == hook) return;
    g_exit_hooks.push_back(hook);
}

int dos_run_exit_hooks(int code) {
    // Each runs once, even when a hook itself ends the program.
    while (!g_exit_hooks.empty()) {
        auto hook = g_exit_hooks.back();
        g_exit_hooks.pop_back();
        code = hook(code);
    }
    return code;
}

void dos_exit(int code) {
    code = dos_run_exit_hooks(code);
    g_exit_code = code;
    transcript_flush();
    face_close();
    std::fflush(nullptr);
    dos_flushall();
    std::exit(code);
}
