// A directory read once for many find-first questions: the same answers as
// one search each, and a new read only when the directory has changed.
#include "dos_fixture.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_names.h"
#include "support/slow_test.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sched.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

using DosListingTest = DosTest;

namespace {

bool find_first(const std::string &pattern) {
    ffblk blk;
    return dos_findfirst(pattern, &blk) == 0;
}

} // namespace

// A busy outbound: bags in both cases, twins that differ only in case, names
// DOS cannot hold, and bag names on things that are not ordinary files.
TEST_F(DosListingTest, AnswersAsOneSearchEachDoes) {
    const std::string out = t / "MAILOUT";
    const auto in = [&](const std::string &name) { return out + "/" + name; };
    fs::create_directories(out);
    for (int net = 100; net < 130; ++net)
        for (int node = 200; node < 230; node += 3) {
            const std::string nn = std::to_string(node) + "." + std::to_string(net);
            if ((net + node) % 4 == 0) write_file(in("G0ABC" + nn), "g");
            if ((net + node) % 4 == 1) write_file(in("b0xyz" + nn), "b");
            if ((net + node) % 4 == 2) {
                write_file(in("g0QqQ" + nn), "");
                write_file(in("G0qQq" + nn), "");
            }
            if ((net + node) % 7 == 3) write_file(in("G0ABCD" + nn), ""); // nine places
            if ((net + node) % 7 == 4) write_file(in("G0ABC" + nn + "0"), "");
        }
    fs::create_directories(in("G0DIR201.101"));
    write_file(in("g0dir201.102"), "");
    fs::create_directories(in("G0DIR201.102"));
    fs::create_symlink(in("G0DIR201.101"), in("G0LNK202.101"));
    fs::create_symlink(in("nowhere"), in("B0LNK203.101"));
    fs::create_symlink(in("g0dir201.102"), in("B0LNK204.101"));
    ASSERT_EQ(run_shell("mkfifo '" + in("G0FIF205.101") + "'"), 0);
    setenv("RUSHPOLL_DRIVE_C", t.path.c_str(), 1);
    dos_setdisk(2);

    std::vector<std::string> patterns = {"G0*.*", "B0*.*",        "*.*",          "*",
                                         "",      "G0???20?.1?1", "g0???201.10?", "B0LNK*.*"};
    for (int net = 99; net < 131; ++net)
        for (int node = 199; node < 231; node += 2)
            for (const char *kind : {"G0", "b0"})
                patterns.push_back(std::string(kind) + "???" + std::to_string(node) + "." +
                                   std::to_string(net));
    const DosListing l = dos_listing();
    const long reads = dos_dir_reads_();
    ASSERT_EQ(dos_list(l.get(), "C:\\mailout\\"), 0);
    EXPECT_EQ(dos_dir_reads_(), reads + 1);
    int found = 0;
    for (const std::string &p : patterns) {
        const bool has = dos_list_has(l.get(), p);
        found += has;
        ASSERT_EQ(has, find_first("C:\\mailout\\" + p)) << p;
    }
    EXPECT_GT(found, 100);
    EXPECT_LT(found, static_cast<int>(patterns.size()) - 100);
    // The answers for a link are those of its target now.
    fs::remove(in("g0dir201.102"));
    EXPECT_FALSE(dos_list_has(l.get(), "B0LNK204.101"));
}

// Each name alone in a directory, so that every answer is about that name:
// the listing takes the names DOS can hold, and their case, as find-first
// does, at each of the rule's edges.
TEST_F(DosListingTest, TakesTheNamesFindFirstTakes) {
    const std::vector<std::string> names = {"A",
                                            "abcdefgh",
                                            "ABCDEFGHI",
                                            "ABCDEFGH.TXT",
                                            "abcdefgh.txtx",
                                            "ABC.",
                                            "abc.d",
                                            "A.B.C",
                                            ".HIDDEN",
                                            ".AB",
                                            "ABC..",
                                            "A B.C",
                                            "AB.C D",
                                            "A\tB",
                                            "A\x7F.C",
                                            "A\x01",
                                            "\xC4"
                                            "BC.\xE9",
                                            "\xFF",
                                            "a+b.c",
                                            "A,B",
                                            "A;B",
                                            "A=B",
                                            "A[B].C",
                                            "A|B",
                                            "A\\B",
                                            "A*B",
                                            "A?B",
                                            "A:B",
                                            "A\"B",
                                            "A<B>",
                                            "g0abc123.456",
                                            "G0ABC123.45",
                                            "G0ABCD12.456",
                                            "~$x!#%.&'(",
                                            "A.TXT"};
    std::vector<std::string> patterns = {"*.*",  "*",    "?",           "????????.???",
                                         "A*.*", "a*.?", "G0???123.456"};
    for (const std::string &n : names)
        for (const std::string &p : {n, dos_upper(n)})
            patterns.push_back(p);
    setenv("RUSHPOLL_DRIVE_C", t.path.c_str(), 1);
    int listed = 0;
    for (size_t k = 0; k < names.size(); ++k) {
        const std::string dir = "D" + std::to_string(k);
        fs::create_directories(t / dir);
        write_file(t / (dir + "/" + names[k]), "x");
        const DosListing l = dos_listing();
        ASSERT_EQ(dos_list(l.get(), "C:\\" + dir + "\\"), 0);
        listed += dos_list_has(l.get(), "*.*");
        for (const std::string &p : patterns)
            ASSERT_EQ(dos_list_has(l.get(), p), find_first("C:\\" + dir + "\\" + p))
                << "name " << names[k] << ", pattern " << p;
    }
    EXPECT_GT(listed, 8);
    EXPECT_LT(listed, static_cast<int>(names.size()) - 8);
}

// More entries than one read of the directory brings: every one is listed.
TEST_F(DosListingTest, ALargeDirectoryIsListedWhole) {
    const std::string out = t / "MAILOUT";
    fs::create_directories(out);
    std::vector<std::string> bags;
    for (int i = 0; i < 6000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%s%03d%03d.%03d", i % 2 ? "g0" : "B0", i % 1000, i % 997,
                      i / 997);
        write_file(out + "/" + name, "");
        bags.push_back(name);
    }
    setenv("RUSHPOLL_DRIVE_C", t.path.c_str(), 1);
    const DosListing l = dos_listing();
    ASSERT_EQ(dos_list(l.get(), "C:\\MAILOUT\\"), 0);
    for (const std::string &b : bags)
        ASSERT_TRUE(dos_list_has(l.get(), b)) << b;
    for (const std::string &b : bags)
        ASSERT_TRUE(dos_list_has(l.get(), b.substr(0, 2) + "???" + b.substr(5))) << b;
    // 996 of net 0 is a B0 bag, 996 of net 1 a G0 one.
    for (const char *p : {"G0???996.000", "B0???996.001"}) {
        EXPECT_FALSE(dos_list_has(l.get(), p)) << p;
        EXPECT_FALSE(find_first(std::string("C:\\MAILOUT\\") + p)) << p;
    }
}

TEST_F(DosListingTest, ADirectoryJustChangedIsReadEveryTime) {
    fs::create_directories(t / "MAILOUT");
    fs::create_directories(t / "MAILIN");
    setenv("RUSHPOLL_DRIVE_C", t.path.c_str(), 1);
    const DosListing l = dos_listing();
    ASSERT_EQ(dos_list(l.get(), "C:\\MAILOUT\\"), 0);
    EXPECT_FALSE(dos_list_has(l.get(), "G0*.*"));
    write_file(t / "MAILOUT/G0000001.001", "");
    const long reads = dos_dir_reads_();
    ASSERT_EQ(dos_list(l.get(), "C:\\MAILOUT\\"), 0);
    EXPECT_EQ(dos_dir_reads_(), reads + 1);
    EXPECT_TRUE(dos_list_has(l.get(), "G0*.*"));
    // Another directory, then one that is not there: no names.
    ASSERT_EQ(dos_list(l.get(), "C:\\MAILIN\\"), 0);
    EXPECT_FALSE(dos_list_has(l.get(), "G0*.*"));
    EXPECT_EQ(dos_list(l.get(), "C:\\NOWHERE\\"), -1);
    EXPECT_FALSE(dos_list_has(l.get(), "*.*"));
}

// Waits out the settling time of a directory (slow).
RP_SLOW_TEST_F(DosListingTest, ASettledDirectoryIsReadAgainOnlyOnceChanged) {
    fs::create_directories(t / "MAILOUT");
    fs::create_directories(t / "other/MAILOUT");
    write_file(t / "MAILOUT/G0000001.001", "");
    setenv("RUSHPOLL_DRIVE_C", t.path.c_str(), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(3200));
    const DosListing l = dos_listing();
    const auto look = [&](const std::string &drive) {
        setenv("RUSHPOLL_DRIVE_C", drive.c_str(), 1);
        const long reads = dos_dir_reads_();
        EXPECT_EQ(dos_list(l.get(), "C:\\MAILOUT\\"), 0);
        return dos_dir_reads_() - reads;
    };
    EXPECT_EQ(look(t.path), 1);
    EXPECT_EQ(look(t.path), 0);
    // The same DOS directory at another host path (the drive moved).
    EXPECT_EQ(look(t / "other"), 1);
    EXPECT_FALSE(dos_list_has(l.get(), "G0*.*"));
    EXPECT_EQ(look(t.path), 1);
    EXPECT_EQ(look(t.path), 0);
    EXPECT_TRUE(dos_list_has(l.get(), "G0*.*"));
    // A change is seen at the next look, however soon it comes.
    write_file(t / "MAILOUT/B0000002.002", "");
    EXPECT_EQ(look(t.path), 1);
    EXPECT_TRUE(dos_list_has(l.get(), "B0???002.002"));
}

namespace {

// Waits (a few seconds at most) until the directory reads reach `want`.
bool reads_reach(long want) {
    for (int i = 0; i < 500 && dos_dir_reads_() < want; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return dos_dir_reads_() >= want;
}

} // namespace

// A large directory read ahead: the read happens beside the caller, the
// first question takes it although the directory has only just been made,
// a change after it is read again, and a small directory waits for the
// question as before.
TEST_F(DosListingTest, AReadAheadIsTheReadOfTheFirstQuestion) {
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0 || CPU_COUNT(&cpus) < 2)
        GTEST_SKIP() << "one processor: nothing is read ahead";
    fs::create_directories(t / "MAILOUT");
    fs::create_directories(t / "MAILIN");
    write_file(t / "MAILIN/G0000001.001", "");
    std::vector<std::string> names;
    for (int i = 0; i < 1500; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%s%03d%03d.%03d", i % 2 ? "g0" : "B0", i % 1000, i % 997,
                      i / 997);
        names.push_back(name);
        write_file(t / ("MAILOUT/" + std::string(name)), "");
    }
    setenv("RUSHPOLL_DRIVE_C", t.path.c_str(), 1);
    {
        const DosListing l = dos_listing();
        const long reads = dos_dir_reads_();
        dos_list_ahead(l.get(), "C:\\MAILOUT\\");
        ASSERT_TRUE(reads_reach(reads + 1));
        ASSERT_EQ(dos_list(l.get(), "C:\\MAILOUT\\"), 0);
        EXPECT_EQ(dos_dir_reads_(), reads + 1);
        for (const char *p : {"G0???996.000", "B0???996.001", "G0???001.000", "b0???000.000",
                              "B0???010.001", "g0001001.000", "*.PKT"})
            EXPECT_EQ(dos_list_has(l.get(), p), find_first(std::string("C:\\MAILOUT\\") + p)) << p;
        // Changed since: read again, and the new name is there.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        write_file(t / "MAILOUT/00000001.PKT", "");
        const long before = dos_dir_reads_();
        ASSERT_EQ(dos_list(l.get(), "C:\\MAILOUT\\"), 0);
        EXPECT_EQ(dos_dir_reads_(), before + 1);
        EXPECT_TRUE(dos_list_has(l.get(), "*.PKT"));
    }
    // Dropped while the read may still go on; asked about another directory.
    for (int k = 0; k < 20; ++k) {
        const DosListing gone = dos_listing();
        dos_list_ahead(gone.get(), "C:\\MAILOUT\\");
    }
    const DosListing other = dos_listing();
    dos_list_ahead(other.get(), "C:\\MAILOUT\\");
    ASSERT_EQ(dos_list(other.get(), "C:\\MAILIN\\"), 0);
    EXPECT_TRUE(dos_list_has(other.get(), "G0*.*"));
    EXPECT_FALSE(dos_list_has(other.get(), "B0???996.001"));
    // Asked at once, before the thread may have begun or while it reads:
    // one read either way (the thread's, or the question's own), and every
    // name there, also where the read fills a small room many times over.
    for (int k = 0; k < 30; ++k) {
        dos_ahead_room_(k % 2 ? 8192 : 0);
        const DosListing soon = dos_listing();
        const long before = dos_dir_reads_();
        dos_list_ahead(soon.get(), "C:\\MAILOUT\\");
        if (k % 3 == 1) std::this_thread::sleep_for(std::chrono::microseconds(300));
        ASSERT_EQ(dos_list(soon.get(), "C:\\MAILOUT\\"), 0);
        EXPECT_EQ(dos_dir_reads_(), before + 1) << k;
        int missing = 0;
        for (const std::string &name : names)
            missing += !dos_list_has(soon.get(), name);
        EXPECT_EQ(missing, 0) << k;
        EXPECT_FALSE(dos_list_has(soon.get(), "B0???996.002")) << k;
        EXPECT_TRUE(dos_list_has(soon.get(), "*.PKT")) << k;
    }
    dos_ahead_room_(0);
    // Too small to be worth a thread: nothing is read before the question.
    const DosListing small = dos_listing();
    const long reads = dos_dir_reads_();
    dos_list_ahead(small.get(), "C:\\MAILIN\\");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(dos_dir_reads_(), reads);
    ASSERT_EQ(dos_list(small.get(), "C:\\MAILIN\\"), 0);
    EXPECT_EQ(dos_dir_reads_(), reads + 1);
}
