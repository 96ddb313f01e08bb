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
#include "fuzz/scratch_dir.h"
#include "pc/machine/clock.h"

static std::string board_dir() {
    static std::string dir = [] {
        const std::string d = fuzz_scratch_dir();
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
    // The input is a NUL-separated argument list, then after a double NUL
    // the bytes of configuration 1.
    const uint8_t *cfg = data + size;
    size_t args_end = size;
    for (size_t i = 0; i + 1 < size; ++i) {
        if (data[i] == 0 && data[i + 1] == 0) {
            args_end = i;
            cfg = data + i + 2;
            break;
        }
    }
    size_t cfg_len = static_cast<size_t>(data + size - cfg);
    std::memcpy(&CONFIG, cfg, cfg_len < sizeof(CRASH_CFG) ? cfg_len : sizeof(CRASH_CFG));
    writecfg(255);

    // "/T:" forms that would end the program are left out.
    std::vector<std::string> words{"rushpoll"};
    std::string cur;
    for (size_t i = 0; i < args_end; ++i) {
        if (data[i] == 0) {
            words.push_back(cur);
            cur.clear();
        } else {
            cur += static_cast<char>(data[i]);
        }
    }
    words.push_back(cur);
    // A start refuses a list with a typing error before it applies any.
    for (size_t i = 1; i < words.size(); ++i)
        if (!argument_mistake(words[i].c_str()).empty()) return 0;
    std::vector<char *> argv;
    for (auto &w : words)
        if (!(w.size() >= 3 && (w[0] == '/' || w[0] == '-') && (w[1] == 'T' || w[1] == 't')))
            argv.push_back(w.data());
    StartState st;
    apply_arguments(static_cast<int>(argv.size()), argv.data(), &st);
    if (CNF_NUM < 1 || CNF_NUM > 9) std::abort();
    for (int k = 0; k < 40; ++k)
        if (VARS.USED[k] != 0 && VARS.USED[k] != 1) std::abort();
    return 0;
}
