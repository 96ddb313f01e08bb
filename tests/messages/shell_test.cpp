#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "messages/shell.h"
#include "support/test_support.h"

namespace {

// A stand-in interpreter that records the PROMPT it inherits.
class DosShell : public ::testing::Test {
  protected:
    TempDir dir;
    void SetUp() override {
        std::string script = dir / "shell.sh";
        write_file(script,
                   "#!/bin/sh\nprintf '%s|' \"${PROMPT-unset}\" >> \"" + dir.path + "/seen\"\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        setenv("COMSPEC", script.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("COMSPEC");
        unsetenv("PROMPT");
    }
    std::string seen() { return read_file(dir / "seen"); }
};

TEST_F(DosShell, MarksAnUnsetPromptAndUnsetsItAgain) {
    unsetenv("PROMPT");
    shell_2_dos();
    EXPECT_EQ(seen(), "[RP] |");
    EXPECT_EQ(std::getenv("PROMPT"), nullptr);
}

TEST_F(DosShell, MarksTheOldPromptOnceEachTime) {
    setenv("PROMPT", "$p$g", 1);
    shell_2_dos();
    shell_2_dos();
    EXPECT_EQ(seen(), "$p$g[RP] |$p$g[RP] |");
    ASSERT_NE(std::getenv("PROMPT"), nullptr);
    EXPECT_STREQ(std::getenv("PROMPT"), "$p$g");
}

TEST_F(DosShell, InterpreterThatCannotStartStillRestoresThePrompt) {
    setenv("COMSPEC", (dir / "missing.sh").c_str(), 1);
    const char *user_shell = std::getenv("SHELL");
    std::string saved = user_shell ? user_shell : "";
    setenv("SHELL", (dir / "also-missing").c_str(), 1);
    setenv("PROMPT", "$p$g", 1);
    shell_2_dos();
    if (user_shell)
        setenv("SHELL", saved.c_str(), 1);
    else
        unsetenv("SHELL");
    EXPECT_STREQ(std::getenv("PROMPT"), "$p$g");
}

} // namespace
