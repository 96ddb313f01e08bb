// Random GTNET.LOG files through the scan of today's connections: no crash,
// no sanitizer report, tags only cleared and TOT_TAG lowered once for each;
// and the lines the scan looks at in the read block are those dos_fgetline
// copies.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/config.h"
#include "pc/dos/dos.h"
#include "fuzz/scratch_dir.h"
#include "pc/machine/clock.h"
#include "run/netlog.h"

// Every line of `path` with its length and the end-of-file state after it,
// read as a view or copied.
static std::string lines_of(const std::string &path, int n, bool view) {
    DosFile f(dos_fopen(path, "rt"));
    std::string out;
    char buf[120];
    for (int got = 1; f && got > 0;) {
        DosLine line;
        if (view) {
            got = dos_fgetview(f.get(), n, &line);
            out.append(line.text, line.len);
            if (line.newline) out += '\n';
        } else {
            got = dos_fgetline(buf, n, f.get());
            out.append(buf, static_cast<size_t>(got));
        }
        out += "|" + std::to_string(got) + (dos_feof(f.get()) ? "E\n" : "\n");
    }
    return out;
}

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
    const std::string log = board_dir() + "GTNET.LOG";
    for (int n : {119, 3})
        if (lines_of(log, n, true) != lines_of(log, n, false)) std::abort();
    read_gtnetlog();
    int tagged = 0;
    for (int k = 0; k < 40; ++k)
        tagged += VARS.USED[k];
    if (TOT_TAG != tagged || TOT_TAG > before) std::abort();
    return 0;
}
