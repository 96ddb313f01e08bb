// The scan of GTNET.LOG for today's connections over a 200 MB log, against
// `grep -c ANSWER` on the same file; and the peak memory before and after,
// which must not grow with the log.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/config.h"
#include "pc/clock.h"
#include "run/netlog.h"

namespace {

long peak_kb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main() {
    const std::string dir =
        (std::filesystem::temp_directory_path() / "rushpoll-bench-log").string();
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/GTNET.LOG";
    {
        // Today from the first line on, so that every line is examined.
        std::ofstream out(path, std::ios::binary);
        const std::string block = "12-20 09:00   ANSWER 14400\r\n"
                                  "                ACCEPT ID: 123/456\r\n"
                                  "12-20 09:05   CONNECT 9600\r\n"
                                  "                HOST ID: 200/010\r\n"
                                  "12-20 09:06   Received 3 messages in bag G0ABC456.123\r\n";
        std::string chunk;
        while (chunk.size() < (1u << 20))
            chunk += block;
        const size_t total = 200u << 20;
        for (size_t n = 0; n < total; n += chunk.size())
            out << chunk;
    }
    const auto bytes = std::filesystem::file_size(path);

    pc_clock_virtual({2026, 12, 20, 11, 0, 0, 0});
    reset_globals();
    VARS.GTP = dir + "/";
    std::memcpy(CONFIG.NODE[0].net, "999999", 6);
    VARS.USED[0] = 1;
    TOT_TAG = 1;
    const long peak_before = peak_kb();
    auto t0 = std::chrono::steady_clock::now();
    read_gtnetlog();
    const double scan = seconds_since(t0);
    const long peak_after = peak_kb();

    t0 = std::chrono::steady_clock::now();
    // Not to /dev/null: grep stops at the first match when it sees that.
    const std::string cmd = "grep -c ANSWER '" + path + "' > '" + dir + "/count'";
    const int rc = std::system(cmd.c_str());
    const double grep = seconds_since(t0);
    std::filesystem::remove_all(dir);

    std::printf("GTNET.LOG scan: %.0f MB in %.2f s (%.0f MB/s); grep -c ANSWER: %.2f s%s\n",
                bytes / 1048576.0, scan, bytes / 1048576.0 / scan, grep,
                rc == 0 ? "" : " (grep failed)");
    std::printf("ratio scan/grep: %.1f\n", scan / grep);
    std::printf("peak memory: %ld kB before, %ld kB after the scan (+%ld kB)\n", peak_before,
                peak_after, peak_after - peak_before);
    return 0;
}
