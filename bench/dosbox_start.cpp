// One DOS child start (a .COM that only ends, run through DOSBox with its
// drives, environment and exit code brought back) against a bare
// `dosbox -c exit` on the same empty configuration, headless.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "pc/dos/dos.h"
#include "pc/exec/child.h"
#include "pc/exec/dos_exec.h"

namespace fs = std::filesystem;

namespace {

// Takes its vector by value, so the sort leaves the caller's samples in run order. The vector must
// not be empty; with the 7 samples taken here the result is v[3].
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <class F> double ms(F f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main() {
    std::string dosbox;
    // The shell prints the path with a newline, or nothing when there is no such command, which
    // leaves the string empty.
    if (FILE *p = popen("command -v dosbox", "r")) {
        char buf[4096] = "";
        if (std::fgets(buf, sizeof buf, p)) dosbox = buf;
        pclose(p);
    }
    while (!dosbox.empty() && dosbox.back() == '\n')
        dosbox.pop_back();
    if (dosbox.empty()) {
        std::printf("dosbox_start: skipped (dosbox is not installed)\n");
        return 0;
    }
    char templ[] = "/tmp/rp-bench-dosbox-XXXXXX";
    // mkdtemp fills in the X's in place, so the name is copied only after this call.
    if (!mkdtemp(templ)) return 1;
    const std::string dir = templ;
    fs::create_directories(dir + "/GT");
    {
        FILE *f = std::fopen((dir + "/GT/END.COM").c_str(), "wb");
        const unsigned char code[] = {0xB8, 0x07, 0x4C, 0xCD, 0x21}; // exit with 7
        std::fwrite(code, 1, sizeof code, f);
        std::fclose(f);
        f = std::fopen((dir + "/EMPTY.CNF").c_str(), "wb");
        std::fclose(f);
    }
    setenv("RUSHPOLL_DRIVE_C", dir.c_str(), 1);
    setenv("GTPATH", "C:\\GT\\", 1);
    setenv("RUSHPOLL_NO_TERMINAL", "1", 1);
    unsetenv("RUSHPOLL_DOSBOX_CONF");
    dos_setdisk(2);

    // Copied after the setenv calls above, so the bare start sees those variables too.
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e)
        env.push_back(*e);
    env.push_back("SDL_VIDEODRIVER=dummy");
    env.push_back("SDL_AUDIODRIVER=dummy");
    // Close-on-exec keeps this descriptor out of the children; the copy dup2 puts on descriptor 1
    // does not carry the flag.
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ChildIo io;
    io.out_fd = null_fd;
    io.env = &env;
    const std::vector<std::string> bare = {dosbox, "-conf", dir + "/EMPTY.CNF", "-c", "exit"};
    // The transcript line of each start is not part of the figure.
    const int saved_out = dup(1);
    dup2(null_fd, 1);
    std::vector<double> ours, theirs;
    bool ok = true;
    // The two starts alternate, so a drift in the machine's load falls on both medians.
    for (int i = 0; i < 7; ++i) {
        // The call stands before "&& ok", so a start still runs and is timed after an earlier
        // failure, while ok stays false once it is false.
        theirs.push_back(ms([&] { ok = child_run(bare[0], bare, io) == 0 && ok; }));
        ours.push_back(ms([&] { ok = dos_spawn("C:\\GT\\END.COM", "END.COM", "") == 7 && ok; }));
    }
    // Standard output must be back before the printf calls below, or the figure would go to
    // /dev/null.
    dup2(saved_out, 1);
    close(saved_out);
    fs::remove_all(dir);
    if (!ok) {
        std::printf("dosbox_start: failed (a start did not come back as it should)\n");
        return 1;
    }
    const double a = median(ours), b = median(theirs);
    std::printf("dosbox_start_ratio: %.2f (goal <= 1.2; one DOS child start %.0f ms, bare "
                "dosbox -c exit %.0f ms, median of 7)\n",
                a / b, a, b);
    return 0;
}
