// The face's own terminfo reader, checked against libtinfo over every
// compiled entry the machine has, and its search of the directories.
#include "pc/face/terminfo.h"

#include <gtest/gtest.h>

#include <curses.h>
#include <term.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Every capability the face asks for.
const char *const asked[] = {
    "ech",   "enacs", "smacs", "rmacs", "acsc",  "smcup", "rmcup", "smkx", "rmkx", "civis", "cnorm",
    "cvvis", "Ss",    "kcuu1", "kcud1", "kcub1", "kcuf1", "khome", "kend", "kpp",  "knp",   "kich1",
    "kdch1", "kcbt",  "kent",  "kf1",   "kf2",   "kf3",   "kf4",   "kf5",  "kf6",  "kf7",   "kf8",
    "kf9",   "kf10",  "kf11",  "kf12",  "kLFT5", "kRIT5", "kfnd",  "kslt", "kUP5", "kDN5",  "kHOM5",
    "kEND5", "kPRV5", "kNXT5", "kDC5",  "kLFT3", "kRIT3", "kUP3",  "kDN3", "kLFT", "kRIT",
};

// A file that cannot be opened gives an empty string, not an error, so a caller that depends on
// the file has to check for that.
std::string file_bytes(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Reads from the entry setupterm loaded last. tigetstr gives null for a capability the entry lacks
// and -1 for a name that is no string capability; both become nullopt here. The text is copied, so
// it outlives del_curterm.
std::optional<std::string> tinfo_string(const char *name) {
    char *s = tigetstr(const_cast<char *>(name));
    if (s == nullptr || s == reinterpret_cast<char *>(-1)) return std::nullopt;
    return std::string(s);
}

// Sets a variable for the length of a scope, or unsets it when the value is null. The old value is
// copied before the change, since setenv may invalidate what getenv returned, and the destructor
// puts it back or unsets a variable that was not there.
struct Env {
    std::string name;
    std::optional<std::string> old;
    Env(const char *n, const char *v) : name(n) {
        if (const char *o = std::getenv(n)) old = o;
        if (v)
            setenv(n, v, 1);
        else
            unsetenv(n);
    }
    ~Env() {
        if (old)
            setenv(name.c_str(), old->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

} // namespace

// Loads each entry twice, through libtinfo by its name and through terminfo_parse from the file's
// bytes, and compares flags, colour count and strings. libtinfo keeps its entry in the global
// cur_term, so each round must free it before the next.
TEST(Terminfo, EveryEntryReadsAsLibtinfoReadsIt) {
    std::set<std::string> seen;
    int compared = 0;
    for (const char *dir : {"/lib/terminfo", "/usr/share/terminfo", "/etc/terminfo"}) {
        // With an error code a directory that cannot be opened gives an empty walk instead of an
        // exception, so a machine with only some of the three can still run the test.
        std::error_code ec;
        for (const auto &f : fs::recursive_directory_iterator(dir, ec)) {
            if (!f.is_regular_file()) continue;
            const std::string name = f.path().filename().string();
            // A name found in an earlier directory is not compared again from a later one, where
            // the file could differ from the one libtinfo loads.
            if (!seen.insert(name).second) continue;
            // libtinfo finds the same file by the name: compare only where it does.
            int err = 0;
            // Because err is given, a failure comes back as a return value; with a null pointer
            // setupterm would print a message and exit the whole test program.
            const bool found = setupterm(name.c_str(), -1, &err) == 0;
            if (!found) {
                // Types libtinfo refuses (generic, hard-copy) may leave one behind.
                if (cur_term) del_curterm(cur_term);
                cur_term = nullptr;
                continue;
            }
            const TermEntry e = terminfo_parse(file_bytes(f.path()));
            SCOPED_TRACE(f.path().string());
            ASSERT_TRUE(e.found);
            for (const char *flag : {"am", "xenl", "bce"})
                EXPECT_EQ(terminfo_flag(e, flag), tigetflag(const_cast<char *>(flag)) > 0) << flag;
            const int colors = tigetnum(const_cast<char *>("colors"));
            // tigetnum tells an absent number (-1) from a name that is not numeric (-2); the
            // reader has just -1 for both.
            EXPECT_EQ(terminfo_number(e, "colors"), colors < 0 ? -1 : colors);
            for (const char *cap : asked)
                EXPECT_EQ(terminfo_string(e, cap), tinfo_string(cap)) << cap;
            del_curterm(cur_term);
            cur_term = nullptr;
            ++compared;
        }
    }
    // Without this check a machine with no entries would pass with nothing compared.
    EXPECT_GT(compared, 10) << "the machine's terminfo entries were not found";
}

TEST(Terminfo, DamagedEntriesAreNoEntry) {
    const std::string good = file_bytes("/lib/terminfo/x/xterm");
    ASSERT_FALSE(good.empty());
    ASSERT_TRUE(terminfo_parse(good).found);
    std::string bad_magic = good;
    // Just the first byte changes, so a refusal can come only from the magic number.
    bad_magic[0] = 0x1B;
    EXPECT_FALSE(terminfo_parse(bad_magic).found);
    EXPECT_FALSE(terminfo_parse("").found);
    // Cut anywhere in the standard part: nothing, never a read past the end.
    for (size_t cut = 1; cut < 600; cut += 7)
        EXPECT_FALSE(terminfo_parse(good.substr(0, cut)).found) << cut;
    // Cut in the extended part: the standard capabilities stay.
    const TermEntry whole = terminfo_parse(good);
    // Steps back 13 bytes at a time: the first cut drops 1 byte, the last 196.
    for (size_t cut = good.size() - 1; cut > good.size() - 200; cut -= 13) {
        const TermEntry e = terminfo_parse(good.substr(0, cut));
        EXPECT_TRUE(e.found) << cut;
        EXPECT_EQ(terminfo_string(e, "smcup"), terminfo_string(whole, "smcup"));
    }
}

// The same name, zterm, stands for vt100 in one directory and xterm in the other, so whether smcup
// is present tells which file the search took. The directories also use both layouts: "z" is the
// first letter, "7a" its character code in hexadecimal.
TEST(Terminfo, SearchOrderAndNames) {
    const fs::path tmp = fs::temp_directory_path() / ("rp-terminfo-" + std::to_string(getpid()));
    fs::create_directories(tmp / "own" / "z");
    fs::create_directories(tmp / "dirs" / "7a");
    fs::copy_file("/lib/terminfo/v/vt100", tmp / "own" / "z" / "zterm");
    fs::copy_file("/lib/terminfo/x/xterm", tmp / "dirs" / "7a" / "zterm");
    fs::copy_file("/lib/terminfo/x/xterm", tmp / "dirs" / "7a" / "zonly");
    // Keeps a .terminfo in the user's real home out of the search, in both blocks below.
    const Env home("HOME", tmp.c_str());
    {
        // TERMINFO first; TERMINFO_DIRS after it, in hexadecimal directories too.
        const Env t("TERMINFO", (tmp / "own").c_str());
        const Env d("TERMINFO_DIRS", (tmp / "dirs").c_str());
        EXPECT_FALSE(terminfo_string(terminfo_entry("zterm"), "smcup")) << "vt100 has none";
        EXPECT_TRUE(terminfo_string(terminfo_entry("zonly"), "smcup"));
        EXPECT_FALSE(terminfo_entry("xterm").found) << "TERMINFO_DIRS replaces the system list";
    }
    {
        // An empty name in TERMINFO_DIRS is the system directory.
        const Env t("TERMINFO", nullptr);
        // The colon at the end adds an empty second name: zterm comes from the first directory,
        // xterm from the system one.
        const Env d("TERMINFO_DIRS", (tmp / "dirs").string().append(":").c_str());
        EXPECT_TRUE(terminfo_entry("zterm").found);
        EXPECT_TRUE(terminfo_entry("xterm").found);
        EXPECT_FALSE(terminfo_entry("../x/xterm").found) << "a name is never a path";
        EXPECT_FALSE(terminfo_entry("").found);
    }
    fs::remove_all(tmp);
}
