// The open messages under each form of GTPATH: the system's text with the
// path as it always showed it (Unable to Open upper-cased for a DOS path,
// Error Opening as written), a host path as written with "/" throughout;
// then the host file and the reason.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "run/files.h"
#include "run/netlog.h"
#include "run_board.h"

namespace {

template <class F> void console_to(const std::string &out, F f) {
    if (!std::freopen(out.c_str(), "w", stdout)) return;
    f();
}

TEST(OpenMessages, PathsAsTheSysopWroteThem) {
    struct Case {
        const char *gtp; // @ for the board's directory
        bool netlog;     // GTNET.LOG's Unable to Open, else Error Opening of rushpoll.dat
        const char *says;
    } cases[] = {
        {"c:\\gt\\", false,
         "Error Opening c:\\gt\\RUSHPOLL.DAT\n@/GT/RUSHPOLL.DAT: No such file or directory\n"},
        {"c:\\gt\\", true,
         "ERROR! Unable to Open C:\\GT\\GTNET.LOG\n@/GT/GTNET.LOG: No such file or directory\n"},
        {"@/gt\\", false,
         "Error Opening @/gt/RUSHPOLL.DAT\n@/GT/RUSHPOLL.DAT: No such file or directory\n"},
        {"@/gt\\", true,
         "ERROR! Unable to Open @/gt/GTNET.LOG\n@/GT/GTNET.LOG: No such file or directory\n"},
    };
    for (const Case &c : cases) {
        RunBoard b;
        auto at = [&](std::string s) {
            for (size_t i; (i = s.find('@')) != std::string::npos;)
                s.replace(i, 1, b.dir.path);
            return s;
        };
        VARS.GTP = at(c.gtp);
        const std::string out = b.dir / "console.out";
        if (c.netlog) {
            EXPECT_EXIT(console_to(out, [] { read_gtnetlog(); }), ::testing::ExitedWithCode(2), "");
        } else {
            EXPECT_EXIT(console_to(out,
                                   [] {
                                       errno = ENOENT;
                                       error_opening(VARS.GTP + "RUSHPOLL.DAT");
                                   }),
                        ::testing::ExitedWithCode(2), "");
        }
        EXPECT_TRUE(has(read_file(out), at(c.says))) << c.gtp << "\n" << read_file(out);
    }
}

} // namespace
