// Commands by bare name with and without PATH: env -i and some service
// managers start the program with no PATH at all.
#include "pc/exec/dos_exec.h"
#include "pc/exec/dosbox.h"
#include "pc/exec/host_path.h"
#include "tests/pc/dos/dos_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(HostPath, PathEntriesInOrderAndTheSystemDefaultWithoutPath) {
    SavedEnv env({"PATH"});
    setenv("PATH", "/a::/b/c:", 1);
    EXPECT_EQ(host_path_dirs(), (std::vector<std::string>{"/a", "", "/b/c", ""}));
    unsetenv("PATH");
    const std::vector<std::string> dirs = host_path_dirs();
    EXPECT_NE(std::find(dirs.begin(), dirs.end(), "/usr/bin"), dirs.end());
    EXPECT_NE(std::find(dirs.begin(), dirs.end(), "/bin"), dirs.end());
}

// Without PATH a DOS program still finds DOSBox where the system keeps
// programs, and the command interpreter still finds a command there.
TEST(HostPath, DosboxAndCommandsAreFoundWithoutPath) {
    SavedEnv env({"PATH", "RUSHPOLL_DOSBOX"});
    unsetenv("RUSHPOLL_DOSBOX");
    TempDir t;
    write_file(t / "MDRIVER.COM", std::string("\xb4\x4c\xcd\x21", 4));
    unsetenv("PATH");
    if (std::filesystem::exists("/usr/bin/dosbox"))
        EXPECT_EQ(dosbox_start_check(t / "MDRIVER.COM"), "");
    else
        EXPECT_NE(dosbox_start_check(t / "MDRIVER.COM"), "");
    EXPECT_EQ(dos_system("true"), 0);
    EXPECT_EQ(dos_system("false"), 1);
}

} // namespace
