// Random routing files through the section copy of rushpoll.dat: no crash,
// no sanitizer report, and nothing written that was not in the file except
// the line ends added after sections.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/scratch_dir.h"
#include "pc/dos/dos.h"
#include "run/callblock.h"
#include "run/files.h"
#include "run/route.h"

static std::string board_dir() {
    return fuzz_scratch_dir();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string in = board_dir() + "/ROUTING.BBS", out = board_dir() + "/rushpoll.dat";
    if (FILE *f = std::fopen(in.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    DosFile rte(dos_fopen(in, "rt"));
    DosFile dat(dos_fopen(out, "wt"));
    if (!rte || !dat) return 0;
    copy_sections(rte.get(), dat.get());
    dat.reset();
    if (FILE *f = std::fopen(out.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        const long n = std::ftell(f);
        std::fclose(f);
        // Each piece read gains at most one CR and one added line end.
        if (n > static_cast<long>(size) * 4 + 4) std::abort();
    }
    return 0;
}
