// A temporary GT Power board for process-level runs of the built program:
// the GT Power directory with the stand-in netmail programs, the mail drive,
// the configuration file, and a clock moved by libfaketime.
#pragma once

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config/config.h"
#include "support/test_support.h"

// have_faketime looks for exactly this path and env() preloads it, so a library installed
// elsewhere counts as not installed and the tests that need it are skipped.
inline const char *const FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// Fills the rest with zeros and keeps the last byte zero: "HELLO" in a field of 4 becomes "HEL"
// and a zero. N comes from the array, so a pointer does not compile.
template <size_t N> void set_text(char (&field)[N], const char *text) {
    std::memset(field, 0, N);
    std::memcpy(field, text, std::min(std::strlen(text), N - 1));
}

// A configuration as a new file holds it.
inline CRASH_CFG new_config() {
    return default_config();
}

inline void set_node(CRASH_CFG &c, int k, const char *netnode, char priority,
                     const char *mods = "/M           ") {
    // Copies exactly 6 characters and no terminator; a shorter number must be padded by the
    // caller, as in "1044  ".
    std::memcpy(c.NODE[k].net, netnode, 6);
    // Always 13 bytes, so mods has to be blank-padded to at least that length, as the default is.
    std::memcpy(c.NODE[k].modifiers, mods, 13);
    c.NODE[k].priority = priority;
}

struct Result {
    int status;
    std::string out;
};

// A directory tree that a test fills, runs the program in and inspects afterwards. Changes to cfg
// stay in memory until write_config, which run and run_split call before each start.
struct Board {
    TempDir dir;
    CRASH_CFG cfg[9];

    Board() {
        namespace fs = std::filesystem;
        for (CRASH_CFG &c : cfg)
            c = new_config();
        fs::create_directories(dir / "GT/KORVALE");
        fs::create_directories(dir / "GT/STANDIN");
        fs::create_directories(dir / "MAILOUT");
        fs::create_directories(dir / "MAILIN");
        for (const char *prog : {"MDRIVER.COM", "MDIST.COM", "G_UNPAK.BAT"})
            fs::copy_file(std::string(RP_SOURCE_DIR) + "/demo/GT/" + prog,
                          dir / (std::string("GT/") + prog));
        // SECTIONS below repeats what rushpoll.dat takes over from this text; change the two
        // together.
        put("ROUTING.BBS", dos_text("; routes\nROUTING INSTRUCTIONS\n  ROUTE 123/456 200/010\n"
                                    "END\nPREFIXES 1-\nBAG CONSOLIDATION\n123/456\nEND\n"));
        // env() points libfaketime at this file, so it has to exist before the first run.
        clock("11:00:00");
    }

    static bool have_faketime() { return std::filesystem::exists(FAKETIME_LIB); }

    std::string gt(const std::string &name) const { return dir / ("GT/" + name); }
    void put(const std::string &name, const std::string &bytes) const {
        write_file(gt(name), bytes);
    }
    std::string file(const std::string &name) const { return read_file(gt(name)); }
    bool exists(const std::string &name) const { return std::filesystem::exists(gt(name)); }
    std::string record(const std::string &name) const { return file("STANDIN/" + name); }
    void scenario(const std::string &text) const { put("STANDIN/SCENARIO", text); }
    // `where` counts from the top of the board, as in "MAILOUT", while put and file count from the
    // GT directory.
    void bag(const std::string &where, const std::string &name) const {
        write_file(dir / (where + "/" + name), "bag\r\n");
    }
    std::vector<std::string> files(const std::string &where) const {
        std::vector<std::string> names;
        for (const auto &e : std::filesystem::directory_iterator(dir / where))
            names.push_back(e.path().filename().string());
        // A directory is listed in no set order; sorting lets tests compare the whole list.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Also moves the clock of a run already going, because FAKETIME_NO_CACHE makes libfaketime
    // read the file again. The date stays the same, so a test cannot pass midnight with this.
    void clock(const std::string &hms) const {
        write_file(dir / "clock", "2026-12-20 " + hms + "\n");
    }
    std::string now() const { return read_file(dir / "clock"); }

    // The file is the nine records one after another as they lie in memory, with nothing before or
    // between them.
    void write_config() const {
        std::string bytes;
        for (const CRASH_CFG &c : cfg)
            bytes.append(reinterpret_cast<const char *>(&c), sizeof c);
        put("KORVALE/RUSHPOLL.CNF", bytes);
    }

    // The environment of a run without a terminal, the clock from `clock`.
    std::string env() const {
        // The trailing blank lets callers append further settings or the program. GT comes first
        // in PATH so that the board's programs are found before any others. The monotonic clock
        // stays real while the date is faked. AddressSanitizer would otherwise refuse to start
        // with another library preloaded ahead of it.
        return "env GTPATH=" + dir.path + "/GT/ RUSHPOLL_DRIVE_C=" + dir.path +
               " RUSHPOLL_NO_TERMINAL=1 TZ=UTC PATH=" + dir.path +
               "/GT:$PATH LD_PRELOAD=" + FAKETIME_LIB + " FAKETIME_TIMESTAMP_FILE=" + dir.path +
               "/clock FAKETIME_NO_CACHE=1 DONT_FAKE_MONOTONIC=1"
               " ASAN_OPTIONS=verify_asan_link_order=0 ";
    }

    Result run(const std::string &args) const {
        // Replaces whatever RUSHPOLL.CNF holds, so a test that alters the file by hand has to
        // start the program itself.
        write_config();
        Result r;
        r.status = run_shell(
            "cd " + dir.path + " && " + env() + RP_BINARY " " + args + " </dev/null 2>&1", &r.out);
        return r;
    }
};

// A test of a run on the faked clock is skipped without libfaketime.
#define NEED_FAKETIME()                                                                            \
    if (!Board::have_faketime()) SKIP_FOR_WANT_OF_TOOL() << "libfaketime is not installed"

// Lines of the CALL WINDOWS block.
inline std::string node_line(const char *addr, const char *window) {
    return std::string("  ") + addr + ", " + window + " /M             \n";
}
inline std::string spares(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += std::string(38, ' ') + "\n";
    return s;
}
// rushpoll.dat as build_rte writes it.
inline std::string first_block(const std::string &lines, int tot_tag, const std::string &sections) {
    // The END line is 3 + 36 = 39 characters here but 3 + 35 = 38 in a rewrite. `sections` is
    // added outside dos_text because SECTIONS has already been through it.
    return dos_text("CALL WINDOWS\n" + lines + "END" + std::string(36, ' ') + "\n" +
                    spares(tot_tag)) +
           sections;
}
// A rewrite of the block over `file`.
inline std::string rewrite(const std::string &file, const std::string &lines, int nlines,
                           int tot_tag) {
    // Lines already written use up spare ones: with tot_tag 3 and nlines 2, one blank line follows
    // END.
    const std::string block = dos_text("CALL WINDOWS\n" + lines + "END" + std::string(35, ' ') +
                                       "\n" + spares(tot_tag - nlines));
    // The block is laid over the start of the file, and old bytes past its end stay. The min keeps
    // substr within range when the block is longer than the file.
    return block + file.substr(std::min(block.size(), file.size()));
}
// The sections of the board's ROUTING.BBS as rushpoll.dat holds them.
inline const std::string SECTIONS =
    dos_text("ROUTING INSTRUCTIONS\n  ROUTE 123/456 200/010\nEND\n\nPREFIXES 1-\n\n");

// A run with standard output and standard error apart.
struct Split {
    int status;
    std::string out, err;
};
inline Split run_split(const Board &b, const std::string &args) {
    b.write_config();
    Split r;
    // Lies at the top of the board and is overwritten by each run, so it holds the messages of the
    // latest one only.
    const std::string err = b.dir / "stderr";
    r.status = run_shell("cd " + b.dir.path + " && " + b.env() + RP_BINARY " " + args +
                             " </dev/null 2>" + err,
                         &r.out);
    r.err = read_file(err);
    return r;
}
