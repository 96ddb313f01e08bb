// G_UNPAK.BAT after mail came in: found in the GT Power directory when it is
// not on PATH, and when it is nowhere the run says where it looked and goes
// on.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "board.h"
#include "support/slow_test.h"

namespace {

RP_SLOW_TEST(GunpakRun, FoundInTheGtDirectoryOrSaidWhereLookedFor) {
    NEED_FAKETIME();
    for (bool there : {true, false}) {
        Board b;
        set_node(b.cfg[0], 0, "100001", '1');
        set_text(b.cfg[0].DO_MDIST, "N");
        b.scenario("100/001 answer mail\n");
        if (!there) std::filesystem::remove(b.gt("G_UNPAK.BAT"));
        // The GT Power directory is not on PATH.
        std::string env = b.env();
        const std::string on_path = "PATH=" + b.dir.path + "/GT:";
        env.replace(env.find(on_path), on_path.size(), "PATH=");
        const std::string log = b.dir / "run.log";
        b.write_config();
        std::string out;
        const int status = run_shell("cd " + b.dir.path + " && " + env + "RUSHPOLL_LOG=" + log +
                                         " " RP_BINARY " 100/001 </dev/null 2>&1",
                                     &out);
        EXPECT_EQ(status, 0) << out;
        EXPECT_EQ(b.record("MDRIVER.N"), "1\n") << out;
        const std::string missing =
            "G_UNPAK.BAT was not found (looked in " + b.dir.path + ", " + b.dir.path + "/GT, ";
        if (there) {
            EXPECT_EQ(b.record("G_UNPAK.LOG").rfind("G_UNPAK\n", 0), 0u) << out;
            EXPECT_TRUE(has(out, "G_UNPAK.BAT run 1 time,")) << out;
            EXPECT_FALSE(has(out, "G_UNPAK.BAT was not found")) << out;
        } else {
            EXPECT_TRUE(has(out, missing)) << out;
            EXPECT_TRUE(has(out, "); the mail that came in was not unpacked\n")) << out;
            EXPECT_TRUE(has(read_file(log), missing)) << read_file(log);
            EXPECT_TRUE(has(out, "G_UNPAK.BAT run 0 times,")) << out;
            // The report says it again, after its counts.
            EXPECT_NE(out.find(missing, out.find("G_UNPAK.BAT run 0 times,")), std::string::npos)
                << out;
        }
    }
}

} // namespace
