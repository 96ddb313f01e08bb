// Random run logs (GTNETDAY.LOG) through the connection check and the
// recombination with the day's log: no crash, no sanitizer report, and the
// day's log always comes back whole at the front.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/config.h"
#include "pc/clock.h"
#include "run/daylog.h"

static std::string board_dir() {
    static std::string dir = [] {
        char tmpl[] = "/tmp/rushpoll-fuzz-XXXXXX";
        return std::string(mkdtemp(tmpl) ? tmpl : "/tmp") + "/";
    }();
    return dir;
}

static void write(const std::string &name, const void *data, size_t size) {
    if (FILE *f = std::fopen((board_dir() + name).c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

static std::string read(const std::string &name) {
    std::string s;
    if (FILE *f = std::fopen((board_dir() + name).c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            s.append(buf, n);
        std::fclose(f);
    }
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    pc_clock_virtual({2026, 12, 20, 11, 0, 0, 0});
    reset_globals();
    VARS.GTP = board_dir();
    for (int k = 0; k < 3; ++k) {
        std::memcpy(CONFIG.NODE[k].net, k == 0 ? "123456" : k == 1 ? "200010" : "300030", 6);
        VARS.USED[k] = 1;
    }
    TOT_TAG = 3;
    write("rushpoll.dat", std::string(400, ' ').data(), 400);
    write("GTNETDAY.LOG", data, size);
    const std::string day = "12-20-26\r\n100/100 day\r\n";
    write("$$GTND$$.$$$", day.data(), day.size());
    const int all = chk_allcalled();
    if (all != 0 && all != 1) std::abort();
    if (read("rushpoll.dat").size() != 400) std::abort();
    comb_gtnd();
    if (read("GTNETDAY.LOG").compare(0, day.size(), day) != 0) std::abort();
    std::remove((board_dir() + "GTNETDAY.LOG").c_str());
    return 0;
}
