// A temporary directory for DOS service tests, with the drive mappings,
// PATH, SHELL and the current directory put back afterwards.
#pragma once
#include "support/test_support.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

// Takes a copy of the named variables when built and puts them back when destroyed, whatever was
// set in between.
class SavedEnv {
  public:
    explicit SavedEnv(std::vector<std::string> names) {
        for (auto &n : names) {
            const char *v = std::getenv(n.c_str());
            // The value is copied because a later setenv may invalidate the pointer from getenv.
            // An unset variable is kept as nullopt, distinct from an empty one.
            saved_.push_back({n, v ? std::optional<std::string>(v) : std::nullopt});
        }
    }
    ~SavedEnv() {
        for (auto &[n, v] : saved_) {
            if (v)
                setenv(n.c_str(), v->c_str(), 1);
            else
                unsetenv(n.c_str());
        }
    }
    // A copy would restore the same variables a second time.
    SavedEnv(const SavedEnv &) = delete;
    SavedEnv &operator=(const SavedEnv &) = delete;

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

inline std::vector<std::string> dos_env_names() {
    std::vector<std::string> n = {"PATH", "SHELL", "RP_TEST_VAR"};
    for (char c = 'A'; c <= 'Z'; ++c)
        n.push_back(std::string("RUSHPOLL_DRIVE_") + c);
    return n;
}

class DosTest : public ::testing::Test {
  protected:
    // The environment is saved in the initializer list, before the body clears the drive letters,
    // so each test starts with none mapped.
    DosTest() : env_(dos_env_names()), cwd_(std::filesystem::current_path()) {
        for (char c = 'A'; c <= 'Z'; ++c)
            unsetenv((std::string("RUSHPOLL_DRIVE_") + c).c_str());
    }
    // Runs before the members are destroyed, so the process has left the temporary directory when
    // t goes.
    ~DosTest() override { std::filesystem::current_path(cwd_); }

    // The canonical form, as getcwd() reports it.
    std::string canon(const std::string &p) const {
        return std::filesystem::weakly_canonical(p).string();
    }
    std::vector<std::string> names_in(const std::string &dir) const {
        std::vector<std::string> out;
        for (auto &e : std::filesystem::directory_iterator(dir))
            out.push_back(e.path().filename().string());
        // directory_iterator gives no fixed order; sorting makes the result comparable with a
        // literal list.
        std::sort(out.begin(), out.end());
        return out;
    }

    SavedEnv env_;
    std::filesystem::path cwd_;
    TempDir t;
};
