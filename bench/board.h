// A board as a run finds it, for the benchmarks: the GT Power directory
// with MDRIVER, MDIST, G_UNPAK.BAT and ROUTING.BBS, a configuration file
// whose first configuration lists 40 nodes, MAILIN, and a MAILOUT that is
// empty or busy (2000 files, most of them bags, every other listed node
// with one of its own).
#pragma once
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/config.h"

namespace bench_board {

constexpr int BUSY_FILES = 2000;

// Entry k of the list: net 1kk, node 2kk, priorities 1 to 3.
inline NODE_ENTRY entry(int k) {
    NODE_ENTRY e{};
    char text[8];
    std::snprintf(text, sizeof text, "1%02d2%02d", k, k);
    std::memcpy(e.net, text, 6);
    std::memcpy(e.modifiers, "/M           ", 13);
    e.priority = static_cast<char>('1' + k % 3);
    return e;
}

inline void write_bag(const std::string &board, const std::string &name) {
    std::ofstream(board + "/MAILOUT/" + name, std::ios::binary) << "bag\r\n";
}

// Bags in both cases, G0 and B0, for the listed nodes and for others, and
// the packets a busy outbound also holds.
inline void fill_mailout(const std::string &board) {
    int n = 0;
    for (int k = 0; k < 40; k += 2, ++n) {
        const NODE_ENTRY e = entry(k);
        char name[16];
        std::snprintf(name, sizeof name, "%s%03d%.3s.%.3s", k % 4 ? "b0" : "G0", k, e.node, e.net);
        write_bag(board, name);
    }
    for (int i = 0; n < BUSY_FILES; ++i, ++n) {
        char name[24];
        if (i % 10 == 9)
            std::snprintf(name, sizeof name, "%08X.PKT", i);
        else
            std::snprintf(name, sizeof name, "%s%03d%03d.%03d", i % 3 ? "G0" : "B0", i % 1000,
                          500 + i % 499, 600 + i % 397);
        write_bag(board, name);
    }
}

inline void make(const std::string &board, bool busy) {
    namespace fs = std::filesystem;
    fs::remove_all(board);
    fs::create_directories(board + "/GT/KORVALE");
    fs::create_directories(board + "/MAILOUT");
    fs::create_directories(board + "/MAILIN");
    for (const char *file : {"MDRIVER.COM", "MDIST.COM", "G_UNPAK.BAT", "ROUTING.BBS"})
        fs::copy_file(std::string(RP_SOURCE_DIR) + "/demo/GT/" + file, board + "/GT/" + file);
    CRASH_CFG c = default_config();
    for (int k = 0; k < 40; ++k)
        c.NODE[k] = entry(k);
    std::ofstream cnf(board + "/GT/KORVALE/RUSHPOLL.CNF", std::ios::binary);
    for (int i = 0; i < 9; ++i)
        cnf.write(reinterpret_cast<const char *>(&c), sizeof c);
    if (busy) fill_mailout(board);
}

} // namespace bench_board
