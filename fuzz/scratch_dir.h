// A scratch directory for a fuzz target's files, made once and removed with
// everything in it when the process ends (the replays of `make check` leave
// nothing in /tmp). Without one the target cannot run: it aborts.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

inline const std::string &fuzz_scratch_dir() {
    // Never destroyed: the removal at exit runs after static destructors.
    static const std::string *dir = [] {
        char tmpl[] = "/tmp/rushpoll-fuzz-XXXXXX";
        if (mkdtemp(tmpl) == nullptr) std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(fuzz_scratch_dir(), ec);
        });
        return new std::string(tmpl);
    }();
    return *dir;
}
