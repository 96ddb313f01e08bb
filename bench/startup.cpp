// Start-up to the first frame of the editor on a terminal (a pseudo-terminal
// here, xterm-256color), and the program's peak memory, each side by side
// with `tput clear`, the least a terminfo program does; and the start-up
// with 2000 files in MAILOUT against an empty one. The program starts as a
// run would, on a board with 40 nodes listed: medians of runs that take
// turns, each in every place by turns.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/board.h"

namespace {

struct Sample {
    double first_ms; // until `marker` has arrived; -1: never
    long maxrss_kb;
};

Sample measure(const std::vector<std::string> &args, const std::vector<std::string> &env,
               const std::string &cwd, const char *marker, const char *keys) {
    int master = -1;
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    std::vector<char *> argv, envp;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string &e : env)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(127);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    std::string seen;
    double first = -1;
    char buf[8192];
    for (;;) {
        pollfd pf{master, POLLIN, 0};
        if (poll(&pf, 1, 5000) <= 0) break;
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        seen.append(buf, static_cast<size_t>(n));
        if (first < 0 && seen.find(marker) != std::string::npos) {
            first = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                        .count();
            if (keys && write(master, keys, std::strlen(keys)) < 0) std::perror("write");
        }
    }
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    close(master);
    return {first, ru.ru_maxrss};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string which(const char *name) {
    for (const char *dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"}) {
        const std::string p = std::string(dir) + name;
        if (access(p.c_str(), X_OK) == 0) return p;
    }
    return name;
}

// The environment of a run on `board`: its GT Power directory, its mail
// drive, the programs on the PATH, a shell and a home.
std::vector<std::string> run_env(const std::string &board) {
    return {"GTPATH=" + board + "/GT/",
            "RUSHPOLL_DRIVE_C=" + board,
            "PATH=" + board + "/GT:/usr/bin:/bin",
            "TERM=xterm-256color",
            "LANG=C.UTF-8",
            "HOME=/tmp",
            "SHELL=/bin/sh"};
}

} // namespace

int main() {
    char tmpl[] = "/tmp/rushpoll-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string dir = tmpl, empty = dir + "/empty", busy = dir + "/busy";
    bench_board::make(empty, false);
    bench_board::make(busy, true);
    const std::vector<std::string> empty_env = run_env(empty), busy_env = run_env(busy);
    const std::string tput = which("tput");
    const int runs = 42;
    std::vector<double> ms, busy_ms, ref_ms, kb, ref_kb;
    for (int i = 0; i < runs; ++i) {
        // The three take each place in turn: a start that follows a start of
        // the program is some 0.15 ms slower to reach its main.
        Sample s{}, b{}, r{};
        for (int k = 0; k < 3; ++k)
            switch ((i + k) % 3) {
            case 0: s = measure({RP_BINARY}, empty_env, empty, "Current Config", "\033x"); break;
            case 1: b = measure({RP_BINARY}, busy_env, busy, "Current Config", "\033x"); break;
            default: r = measure({tput, "clear"}, empty_env, empty, "\033[2J", nullptr); break;
            }
        if (s.first_ms < 0 || b.first_ms < 0 || r.first_ms < 0) {
            std::fprintf(stderr, "start-up: no first frame\n");
            return 1;
        }
        ms.push_back(s.first_ms);
        busy_ms.push_back(b.first_ms);
        ref_ms.push_back(r.first_ms);
        kb.push_back(static_cast<double>(s.maxrss_kb));
        ref_kb.push_back(static_cast<double>(r.maxrss_kb));
    }
    std::filesystem::remove_all(dir);
    const double t = median(ms), bt = median(busy_ms), rt = median(ref_ms), m = median(kb),
                 rm = median(ref_kb);
    std::printf("start-up to first frame: %.2f x tput clear (goal <= 1.50; %.2f ms against "
                "%.2f ms)\n",
                t / rt, t, rt);
    std::printf("peak memory: %.2f x tput clear (goal <= 1.50; %.0f kB against %.0f kB)\n", m / rm,
                m, rm);
    std::printf("start-up with %d files in MAILOUT: %.2f x an empty MAILOUT (goal <= 1.20; %.2f ms "
                "against %.2f ms)\n",
                bench_board::BUSY_FILES, bt / t, bt, t);
    return 0;
}
