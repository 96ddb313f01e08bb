// Random configuration records and command lines through the argument
// grammar: no crash, no sanitizer report, tags only on the 40 entries.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/config.h"
#include "driver/driver.h"
#include "pc/clock.h"

static std::string board_dir() {
    static std::string dir = [] {
        char tmpl[] = "/tmp/rushpoll-fuzz-XXXXXX";
        std::string d = mkdtemp(tmpl) ? tmpl : "/tmp";
        setenv("GTPATH", (d + "/").c_str(), 1);
        if (FILE *log = std::fopen((d + "/GTNET.LOG").c_str(), "w")) std::fclose(log);
        return d;
    }();
    return dir;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    board_dir();
    pc_clock_virtual({2026, 12, 20, 11, 0, 0, 0});
    reset_globals();
    get_gtpath();
    readcfg(1); // creates KORVALE
    size_t take = size < sizeof(CRASH_CFG) ? size : sizeof(CRASH_CFG);
    std::memcpy(&CONFIG, data, take);
    writecfg(255);

    // The rest is a NUL-separated argument list; "/T:" forms that would
    // end the program are left out.
    std::vector<std::string> words{"rushpoll"};
    std::string cur;
    for (size_t i = take; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(cur);
            cur.clear();
        } else {
            cur += static_cast<char>(data[i]);
        }
    }
    words.push_back(cur);
    std::vector<char *> argv;
    for (auto &w : words)
        if (!(w.size() >= 3 && (w[0] == '/' || w[0] == '-') && (w[1] == 'T' || w[1] == 't')))
            argv.push_back(w.data());
    START_STATE st;
    apply_arguments(static_cast<int>(argv.size()), argv.data(), &st);
    if (CNF_NUM < 1 || CNF_NUM > 9) std::abort();
    for (int k = 0; k < 40; ++k)
        if (VARS.USED[k] != 0 && VARS.USED[k] != 1) std::abort();
    return 0;
}
