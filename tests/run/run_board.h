// A temporary GT Power directory and mail drive for the run's tests, with
// the globals and the virtual clock set up afresh.
#pragma once

#include <cstring>
#include <filesystem>
#include <string>

#include "config/config.h"
#include "messages/messages.h"
#include "pc/dos/dos.h"
#include "pc/face/transcript.h"
#include "pc/machine/clock.h"
#include "support/test_support.h"

struct RunBoard {
    TempDir dir;
    std::string gt;

    explicit RunBoard(PcDateTime now = {2026, 12, 20, 10, 50, 0, 0}) {
        reset_globals();
        transcript_forget_();
        info_window_forget_();
        std::filesystem::create_directories(dir / "GT");
        std::filesystem::create_directories(dir / "MAILOUT");
        std::filesystem::create_directories(dir / "MAILIN");
        gt = dir / "GT/";
        VARS.GTP = gt;
        dos_putenv("RUSHPOLL_DRIVE_C=" + dir.path);
        dos_setdisk(2);
        pc_clock_virtual(now);
        gettime(&start);
    }
    ~RunBoard() { pc_clock_real(); }

    // Entry k: six characters of net and node, the priority, the modifiers;
    // tagged unless told otherwise.
    void node(int k, const char *netnode, char priority = '1', bool tagged = true,
              const char *mods = "/M           ") {
        std::memcpy(CONFIG.NODE[k].net, netnode, 6);
        std::memcpy(CONFIG.NODE[k].modifiers, mods, 13);
        CONFIG.NODE[k].priority = priority;
        VARS.USED[k] = tagged ? 1 : 0;
    }
    std::string path(const std::string &name) const { return dir / ("GT/" + name); }
    std::string file(const std::string &name) const { return read_file(path(name)); }
    bool exists(const std::string &name) const { return std::filesystem::exists(path(name)); }
    void put(const std::string &name, const std::string &bytes) const {
        write_file(path(name), bytes);
    }
    void bag(const std::string &dir_name, const std::string &name) const {
        write_file(dir / (dir_name + "/" + name), "bag");
    }
};
