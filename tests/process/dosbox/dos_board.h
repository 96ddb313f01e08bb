// A board for runs of the built program whose netmail programs are DOS
// programs of the tests' own (tests/dos_programs/) in real DOSBox, or their host
// twins.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "process/board.h"

inline bool have_dosbox() {
    return run_shell("command -v dosbox >/dev/null 2>&1") == 0;
}

#define NEED_DOSBOX()                                                                              \
    if (!Board::have_faketime()) SKIP_FOR_WANT_OF_TOOL() << "libfaketime is not installed";        \
    if (!have_dosbox()) SKIP_FOR_WANT_OF_TOOL() << "dosbox is not installed";                      \
    if (!std::filesystem::exists(std::string(RP_DOS_DIR) + "/MDRIVER.COM"))                        \
    SKIP_FOR_WANT_OF_TOOL() << "the DOS stand-ins were not built (nasm is not installed)"

inline std::string quoted(const std::string &s) {
    return "'" + s + "'";
}

// A board whose mail drive C is `drive` and whose GT Power directory is
// `gt`, named in GTPATH as `gtpath`; the programs are the DOS stand-ins or
// their host twins.
struct DosBoard {
    TempDir t;
    std::string drive, gt, gtpath;
    CRASH_CFG cfg[9];

    DosBoard(const std::string &drive_name, const std::string &gt_dir, const std::string &gtpath_,
             bool dos) {
        drive = t / drive_name;
        gt = t / gt_dir;
        gtpath = gtpath_.empty() ? gt + "/" : gtpath_;
        for (CRASH_CFG &c : cfg)
            c = new_config();
        std::filesystem::create_directories(gt + "/KORVALE");
        std::filesystem::create_directories(drive + "/MAILIN");
        std::filesystem::create_directories(drive + "/MAILOUT");
        write_file(gt + "/ROUTING.BBS",
                   dos_text("; routes\nROUTING INSTRUCTIONS\n  ROUTE 123/456 200/010\nEND\n"
                            "PREFIXES 1-\nBAG CONSOLIDATION\n123/456\nEND\n"));
        // A clock that runs: DOSBox never gets going on a frozen one.
        write_file(t / "clock", "@2026-12-20 11:00:00\n");
        const std::string twin = std::string(RP_SOURCE_DIR) + "/tests/dos_programs/host_twin.sh";
        const std::string dosdir = RP_DOS_DIR;
        install(dos ? dosdir + "/MDRIVER.COM" : twin, "MDRIVER.COM");
        install(dos ? dosdir + "/MDIST.COM" : twin, "MDIST.COM");
        install(dos ? std::string(RP_SOURCE_DIR) + "/tests/dos_programs/G_UNPAK.BAT" : twin,
                "G_UNPAK.BAT");
    }
    void install(const std::string &from, const std::string &name) const {
        std::filesystem::copy_file(from, gt + "/" + name,
                                   std::filesystem::copy_options::overwrite_existing);
        // A DOS batch file with the run bit still never reaches /bin/sh.
        std::filesystem::permissions(gt + "/" + name, std::filesystem::perms::owner_all);
    }
    void write_config() const {
        std::string bytes;
        for (const CRASH_CFG &c : cfg)
            bytes.append(reinterpret_cast<const char *>(&c), sizeof c);
        write_file(gt + "/KORVALE/RUSHPOLL.CNF", bytes);
    }
    // A start in drive C with `env` added, less its directory and its
    // redirections.
    std::string command(const std::string &args, const std::string &env = "") const {
        return "env GTPATH=" + quoted(gtpath) + " RUSHPOLL_DRIVE_C=" + quoted(drive) +
               " RUSHPOLL_NO_TERMINAL=1 TZ=UTC PATH=" + quoted(gt) +
               ":\"$PATH\" LD_PRELOAD=" + FAKETIME_LIB +
               " FAKETIME_TIMESTAMP_FILE=" + quoted(t / "clock") +
               " FAKETIME_NO_CACHE=1 DONT_FAKE_MONOTONIC=1"
               " ASAN_OPTIONS=verify_asan_link_order=0 " +
               env + " " RP_BINARY " " + args;
    }
    Result run(const std::string &args, const std::string &env = "") const {
        write_config();
        Result r;
        r.status = run_shell(
            "cd " + quoted(drive) + " && " + command(args, env) + " </dev/null 2>&1", &r.out);
        return r;
    }
    std::string at(const std::string &path) const {
        return std::filesystem::exists(path) ? read_file(path) : "(none)";
    }
};
