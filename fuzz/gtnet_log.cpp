// Random GTNET.LOG files through the scan of today's connections: no crash,
// no sanitizer report, tags only cleared and TOT_TAG lowered once for each.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/config.h"
#include "fuzz/scratch_dir.h"
#include "pc/machine/clock.h"
#include "run/netlog.h"

static std::string board_dir() {
    return fuzz_scratch_dir() + "/";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    pc_clock_virtual({2026, 12, 20, 11, 0, 0, 0});
    reset_globals();
    VARS.GTP = board_dir();
    // The first bytes choose the node entries (six characters each).
    for (int k = 0; k < 40 && size >= 6 && data[0] != '\n'; ++k) {
        std::memcpy(CONFIG.NODE[k].net, data, 6);
        VARS.USED[k] = 1;
        ++TOT_TAG;
        data += 6;
        size -= 6;
    }
    const int before = TOT_TAG;
    if (FILE *f = std::fopen((board_dir() + "GTNET.LOG").c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    read_gtnetlog();
    int tagged = 0;
    for (int k = 0; k < 40; ++k)
        tagged += VARS.USED[k];
    if (TOT_TAG != tagged || TOT_TAG > before) std::abort();
    return 0;
}
