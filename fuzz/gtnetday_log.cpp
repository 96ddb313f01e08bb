// Random day's logs and run logs through the connection check (also of the
// absolute phase, the log grown or written anew since its check) and the
// recombination: no crash, no sanitizer report, and the result is exactly
// the day's log (its DOS end mark dropped, its last line ended) and then the
// run's lines after its date line.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/config.h"
#include "fuzz/scratch_dir.h"
#include "pc/machine/clock.h"
#include "run/daylog.h"

static std::string board_dir() {
    return fuzz_scratch_dir() + "/";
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

// The run's log after its date line: one DOS text read of at most 98
// characters, CR LF counting as one.
static size_t after_date_line(const std::string &run) {
    size_t i = 0;
    for (int chars = 0; chars < 98 && i < run.size(); ++chars) {
        const bool crlf = run[i] == '\r' && i + 1 < run.size() && run[i + 1] == '\n';
        i += crlf ? 2 : 1;
        if (crlf || run[i - 1] == '\n') break;
    }
    return i;
}

static std::string without_end_mark(std::string s) {
    if (!s.empty() && s.back() == 0x1A) s.pop_back();
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The first byte splits the rest into the day's log and the run's.
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char *>(data) + 1, size - 1);
    const size_t cut = std::min<size_t>(data[0], rest.size());
    const std::string day = rest.substr(0, cut), run = rest.substr(cut);
    pc_clock_virtual({2026, 12, 20, 11, 0, 0, 0});
    reset_globals();
    VARS.GTP = board_dir();
    for (int k = 0; k < 3; ++k) {
        std::memcpy(CONFIG.NODE[k].net, k == 0 ? "123456" : k == 1 ? "200010" : "300030", 6);
        VARS.USED[k] = 1;
    }
    TOT_TAG = 3;
    write("rushpoll.dat", std::string(400, ' ').data(), 400);
    // A cut of 128 or more: the absolute phase, with the log at the check
    // the first half of the run's log (or, for 192 and more, all of it and
    // then written anew as its first half).
    const bool absolute = data[0] >= 128;
    const std::string half = run.substr(0, run.size() / 2);
    const std::string &at_check = data[0] >= 192 ? run : half;
    const std::string &after = data[0] >= 192 ? half : run;
    if (absolute) {
        write("GTNETDAY.LOG", at_check.data(), at_check.size());
        absolute_done({"200/010"});
        ABS_CALLING = 1;
    }
    write("GTNETDAY.LOG", (absolute ? after : run).data(), (absolute ? after : run).size());
    write("$$GTND$$.$$$", day.data(), day.size());
    const int all = chk_allcalled();
    if (all != 0 && all != 1) std::abort();
    if (read("rushpoll.dat").size() != 400) std::abort();
    if (comb_gtnd() != 0) std::abort();

    std::string want = without_end_mark(day);
    if (!want.empty() && want.back() != '\n') want += "\r\n";
    const std::string lines = without_end_mark(absolute ? after : run);
    want += lines.substr(std::min(lines.size(), after_date_line(lines)));
    if (!want.empty() && want.back() != '\n') want += "\r\n";
    if (read("GTNETDAY.LOG") != want) std::abort();
    std::remove((board_dir() + "GTNETDAY.LOG").c_str());
    return 0;
}
