// Where G_UNPAK.BAT is looked for: the mail drive's directory, the GT Power
// directory, the host PATH and, when handed to DOS, the DOS PATH.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "run/gunpak.h"
#include "run/run_board.h"

namespace {

// Restores one environment variable when it goes out of scope. The flag keeps an unset variable
// apart from an empty one, and the value is copied because a later setenv may invalidate the
// pointer from getenv.
struct SavedEnv {
    std::string name, value;
    bool set;
    explicit SavedEnv(const char *n) : name(n) {
        const char *v = std::getenv(n);
        set = v != nullptr;
        if (set) value = v;
    }
    ~SavedEnv() {
        if (set)
            setenv(name.c_str(), value.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

TEST(Gunpak, LookedForWhereMailCameInThenGtThenPath) {
    // Declared outside the loop, so both variables are restored even when the ASSERT in it leaves
    // the test early.
    SavedEnv path("PATH"), dos_env("RUSHPOLL_DOS_ENV");
    struct Case {
        const char *what;
        const char *file;    // where the file is, under the board ("" for nowhere)
        const char *path;    // PATH, with @ for the board's directory
        const char *dos_env; // RUSHPOLL_DOS_ENV (null: unset)
        const char *found;   // under the board, "" for not found
        // The count shows where the search stopped. A hit ends it, so the mail drive gives 1;
        // "@/NONE:@/BIN" gives 4, the board, GT, NONE and BIN. C:\TOOLS is searched only when
        // RUSHPOLL_DOS_ENV lists PATH: with "TZ" alone the search ends after 2.
        size_t looked;       // directories looked in
    } cases[] = {
        {"mail drive", "G_UNPAK.BAT", "@/BIN", nullptr, "G_UNPAK.BAT", 1},
        {"GT Power directory, any case", "GT/g_unpak.bat", "@/BIN", nullptr, "GT/g_unpak.bat", 2},
        {"host PATH", "BIN/G_UNPAK.BAT", "@/NONE:@/BIN", nullptr, "BIN/G_UNPAK.BAT", 4},
        {"DOS PATH handed over", "TOOLS/G_UNPAK.BAT", "@/BIN;C:\\TOOLS", "TZ, PATH",
         "TOOLS/G_UNPAK.BAT", 3},
        {"DOS PATH not handed over", "TOOLS/G_UNPAK.BAT", "@/BIN;C:\\TOOLS", "TZ", "", 2},
        {"a directory of that name", "MAILIN/../G_UNPAK.BAT/", "@/BIN", nullptr, "", 3},
        {"nowhere", "", "@/BIN:@/NONE", nullptr, "", 4},
    };
    for (const Case &c : cases) {
        RunBoard b;
        std::filesystem::create_directories(b.dir / "BIN");
        std::filesystem::create_directories(b.dir / "TOOLS");
        const std::string file = c.file;
        // A trailing slash asks for a directory with the program's name, which the search must
        // pass over and go on.
        if (!file.empty() && file.back() == '/')
            std::filesystem::create_directories(b.dir / file);
        else if (!file.empty())
            write_file(b.dir / file, "#!/bin/sh\n");
        std::string p = c.path;
        for (size_t at; (at = p.find('@')) != std::string::npos;)
            p.replace(at, 1, b.dir.path);
        setenv("PATH", p.c_str(), 1);
        if (c.dos_env)
            setenv("RUSHPOLL_DOS_ENV", c.dos_env, 1);
        else
            unsetenv("RUSHPOLL_DOS_ENV");
        std::vector<std::string> looked;
        const std::string found = find_gunpak(&looked);
        EXPECT_EQ(found, *c.found ? b.dir / c.found : "") << c.what;
        EXPECT_EQ(looked.size(), c.looked) << c.what;
        // Stops the test before looked[0] is read from an empty list.
        ASSERT_GE(looked.size(), 1u) << c.what;
        EXPECT_EQ(looked[0], b.dir.path) << c.what;
        // The second directory is checked only if there is one, since a hit on the mail drive ends
        // the search first.
        if (looked.size() > 1) {
            EXPECT_EQ(looked[1], b.dir / "GT") << c.what;
        }
    }
}

} // namespace
