// The /NC scan of a 200 MB GTNET.LOG by the real program, against
// `grep -c ANSWER` on the same file (written to a file: with its output on
// /dev/null grep stops at the first match), and the program's peak memory,
// which must not grow with the log. Runs of the two alternate; the figure is
// the ratio of their medians.
//
// Three texts, each in two layouts: today's entries only in the last
// megabyte (the scan looks for today's first line through the whole log),
// and today's from the first line (every line is looked at for events).
// Lines are CR LF ended; MM-DD is the day's date.
// - "calls both ways": an answered call, a call made and a received-mail
//   line, over and over:
//     MM-DD 09:00   ANSWER 14400
//                     ACCEPT ID: 300/030
//     MM-DD 09:05   CONNECT 9600
//                     HOST ID: 200/010
//     MM-DD 09:06   Received 3 messages in bag G0ABC456.123
//   37 bytes a line; one line in five holds "ANSWER".
// - "short lines": the same calls with every line as short as GT Power
//   writes it, a short line after each pair:
//     MM-DD 09:00   ANSWER 2400
//                     ACCEPT ID: 300/030
//     MM-DD 09:01   Sent 2 messages
//     MM-DD 09:05   CONNECT 2400
//                     HOST ID: 200/010
//     MM-DD 09:06   Sent 2 messages
//   30 bytes a line; one line in six holds "ANSWER".
// - "mostly calls made": nine calls made (the CONNECT pair and a "Sent"
//   line, as above) to one answered; one line in 29 holds "ANSWER", so that
//   grep skips through the text at close to the pace of reading it while
//   the scan still looks at every line. No goal: it shows what a log where
//   grep is fast costs.
// Each log ends with an answered call of 123/456, the one node tagged, so
// that the whole log is read and the program ends after the scan.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "config/config.h"

namespace {

struct Sample {
    double seconds, cpu;
    long maxrss_kb;
    int status;
};

Sample run(const std::vector<std::string> &args, const std::string &out) {
    std::vector<char *> argv;
    for (const auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int i = open("/dev/null", O_RDONLY);
        dup2(o, 1);
        dup2(i, 0);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    auto secs = [](const timeval &t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
            secs(ru.ru_utime) + secs(ru.ru_stime), ru.ru_maxrss, status};
}

template <class T> T median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string mmdd(const std::tm &t) {
    char b[32];
    std::snprintf(b, sizeof b, "%02d-%02d", t.tm_mon + 1, t.tm_mday);
    return b;
}

enum Text { CALLS_BOTH_WAYS, SHORT_LINES, MOSTLY_CALLS_MADE };

// 200 MB of `text`; today's from the first line, or only in the last
// megabyte.
void write_log(const std::string &path, Text text, bool today_first) {
    std::time_t now = std::time(nullptr);
    std::tm today = *std::localtime(&now);
    std::time_t then = now - 86400 * 2;
    std::tm before = *std::localtime(&then);
    auto block = [&](const std::string &date) {
        const std::string answered = date + " 09:00   ANSWER 2400\r\n" +
                                     "                ACCEPT ID: 300/030\r\n" + date +
                                     " 09:01   Sent 2 messages\r\n";
        const std::string made = date + " 09:05   CONNECT 2400\r\n" +
                                 "                HOST ID: 200/010\r\n" + date +
                                 " 09:06   Sent 2 messages\r\n";
        switch (text) {
        case CALLS_BOTH_WAYS:
            return date + " 09:00   ANSWER 14400\r\n" + "                ACCEPT ID: 300/030\r\n" +
                   date + " 09:05   CONNECT 9600\r\n" + "                HOST ID: 200/010\r\n" +
                   date + " 09:06   Received 3 messages in bag G0ABC456.123\r\n";
        case SHORT_LINES: return answered + made;
        case MOSTLY_CALLS_MADE: break;
        }
        std::string calls;
        for (int i = 0; i < 9; ++i)
            calls += made;
        return calls + answered;
    };
    auto chunk_of = [&](const std::string &date) {
        std::string chunk;
        while (chunk.size() < (1u << 20))
            chunk += block(date);
        return chunk;
    };
    const std::string old = chunk_of(mmdd(before)), fresh = chunk_of(mmdd(today));
    std::ofstream out(path, std::ios::binary);
    const size_t total = 200u << 20;
    for (size_t n = 0; n < total; n += old.size())
        out << (today_first || n + old.size() >= total ? fresh : old);
    out << mmdd(today) << " 10:00   ANSWER 14400\r\n                ACCEPT ID: 123/456\r\n";
}

} // namespace

int main() {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("rushpoll-bench-" + std::to_string(getpid()));
    fs::create_directories(dir / "KORVALE");
    {
        // Nine configurations; the first calls 123/456, which the log shows
        // reached, so that the program ends after the scan.
        std::vector<CRASH_CFG> cfg(9, default_config());
        std::copy_n("123456", 6, cfg[0].NODE[0].net);
        std::ofstream(dir / "KORVALE/RUSHPOLL.CNF", std::ios::binary)
            .write(reinterpret_cast<const char *>(cfg.data()),
                   static_cast<std::streamsize>(cfg.size() * sizeof(CRASH_CFG)));
    }
    setenv("GTPATH", (dir.string() + "/").c_str(), 1);
    setenv("RUSHPOLL_NO_TERMINAL", "1", 1);
    const std::string log = (dir / "GTNET.LOG").string(), out = (dir / "out").string();
    constexpr int RUNS = 11;
    constexpr double GOAL = 1.1;
    constexpr long MEMORY_GOAL_KB = 4096;
    int failed = 0, missed = 0;
    const struct {
        Text text;
        const char *name;
        bool goal;
    } texts[] = {{CALLS_BOTH_WAYS, "calls both ways", true},
                 {SHORT_LINES, "short lines", true},
                 {MOSTLY_CALLS_MADE, "mostly calls made", false}};
    for (const auto &text : texts)
        for (bool today_first : {false, true}) {
            // Written by a child: the peak memory of a child counts its
            // parent's before the exec, so this process stays small.
            if (pid_t pid = fork(); pid == 0) {
                write_log(log, text.text, today_first);
                _exit(0);
            } else {
                waitpid(pid, nullptr, 0);
            }
            std::vector<double> scan, grep, scan_cpu, grep_cpu;
            std::vector<long> peak;
            for (int i = 0; i < RUNS; ++i) {
                Sample s = run({RP_BINARY, "/NC"}, out);
                Sample g = run({"/bin/grep", "-c", "ANSWER", log}, out);
                if (s.status != 0 || g.status != 0) failed = 1;
                scan.push_back(s.seconds);
                grep.push_back(g.seconds);
                scan_cpu.push_back(s.cpu);
                grep_cpu.push_back(g.cpu);
                peak.push_back(s.maxrss_kb);
            }
            const std::string name =
                std::string(text.name) +
                (today_first ? ", today from the first line" : ", today at the end");
            const double ratio = median(scan) / median(grep);
            const long kb = median(peak);
            char goal[32] = "goal: informational";
            if (text.goal) {
                std::snprintf(goal, sizeof goal, "goal <= %.1fx", GOAL);
                missed += ratio > GOAL;
            }
            missed += kb > MEMORY_GOAL_KB;
            std::printf("netlog scan, %s: %.2fx grep -c ANSWER (%s; median of %d interleaved "
                        "runs, %.3f s against %.3f s for 200 MB; CPU %.2fx)\n",
                        name.c_str(), ratio, goal, RUNS, median(scan), median(grep),
                        median(scan_cpu) / median(grep_cpu));
            std::printf("netlog scan peak memory, %s: %ld kB (goal <= %ld kB)\n", name.c_str(), kb,
                        MEMORY_GOAL_KB);
            std::fflush(stdout);
        }
    if (missed) std::printf("netlog scan: %d figure(s) beyond the goal\n", missed);
    fs::remove_all(dir);
    if (failed) std::printf("netlog scan: a run failed\n");
    return failed;
}
