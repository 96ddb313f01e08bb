// CPU time of a whole unattended run in the program itself (the children's
// time and the waits left out), and CPU used per second of waiting during a
// run with real count-downs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "config/config.h"
#include "pc/machine/clock.h"
#include "pc/dos/dos.h"
#include "run/run.h"

namespace fs = std::filesystem;

namespace {

// A board with nodes at priorities 1 and 2 that answer at once, in plain
// mode or with reconsolidation and an absolute node.
std::string make_board(const char *name, bool recon) {
    const std::string dir = (fs::temp_directory_path() / name).string();
    fs::remove_all(dir);
    fs::create_directories(dir + "/GT/STANDIN");
    fs::create_directories(dir + "/MAILOUT");
    fs::create_directories(dir + "/MAILIN");
    for (const char *prog : {"MDRIVER.COM", "MDIST.COM", "G_UNPAK.BAT"})
        fs::copy_file(std::string(RP_SOURCE_DIR) + "/demo/GT/" + prog, dir + "/GT/" + prog);
    std::ofstream(dir + "/GT/ROUTING.BBS", std::ios::binary)
        << "ROUTING INSTRUCTIONS\r\n  ROUTE 123/456\r\nEND\r\nPREFIXES 1-\r\n";
    std::ofstream(dir + "/GT/STANDIN/SCENARIO")
        << "123/456 answer mail\n200/010 answer\n300/030 answer\n";
    reset_globals();
    VARS.GTP = dir + "/GT/";
    dos_putenv("RUSHPOLL_DRIVE_C=" + dir);
    dos_putenv("PATH=" + dir + "/GT:" + (dos_getenv("PATH") ? dos_getenv("PATH") : ""));
    std::memcpy(CONFIG.NODE[0].net, "123456", 6);
    std::memcpy(CONFIG.NODE[1].net, "200010", 6);
    CONFIG.NODE[1].priority = '2';
    std::memcpy(CONFIG.NODE[2].net, "300030", 6);
    CONFIG.NODE[2].priority = '2';
    CONFIG.DO_RECON[0] = recon ? 'Y' : 'N';
    for (int k = 0; k < 3; ++k)
        VARS.USED[k] = 1;
    VARS.ABSOLUTE[0] = 1;
    TOT_TAG = 3;
    gettime(&start);
    return dir;
}

double cpu_now() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

} // namespace

int main() {
    FiguresOnly out;
    // Waits take no time on the virtual clock: what is left is the work.
    std::vector<double> work;
    pc_clock_virtual({2026, 12, 20, 11, 0, 0, 0});
    for (int i = 0; i < 5; ++i) {
        std::string dir = make_board("rushpoll-bench-run", true);
        const double c0 = cpu_now();
        run_all();
        work.push_back(cpu_now() - c0);
        fs::remove_all(dir);
    }

    // The real clock: a ten-second count-down before priority 2.
    pc_clock_real();
    std::string dir = make_board("rushpoll-bench-wait", false);
    const double c0 = cpu_now();
    const auto w0 = std::chrono::steady_clock::now();
    run_all();
    const double wait_cpu = cpu_now() - c0;
    const double wait_wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    fs::remove_all(dir);

    std::sort(work.begin(), work.end());
    out.show();
    std::printf("unattended run CPU: %.1f ms in the program (goal: informational; median of 5 "
                "runs without waits)\n",
                work[2] * 1000);
    std::printf("run with count-down CPU: %.2f ms per second waited, %.4fx a spinning wait "
                "(goal <= 0.01x; one run of %.1f s)\n",
                wait_cpu * 1000 / wait_wall, wait_cpu / wait_wall, wait_wall);
    // The last run's report is given at exit: not among the figures either.
    out.hide();
    return 0;
}
