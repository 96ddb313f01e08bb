// DOS streams and handles: text and binary mode, line reads, update modes.
#include "dos_fixture.h"
#include "pc/dos/dos.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

using DosFiles = DosTest;

namespace {

std::vector<std::string> text_lines(DOSFILE *f, int n) {
    std::vector<std::string> out;
    std::vector<char> buf(static_cast<size_t>(n));
    while (dos_fgets(buf.data(), n, f))
        out.push_back(buf.data());
    return out;
}

} // namespace

TEST_F(DosFiles, TextModeWritesCrLfAndReadsItBack) {
    std::string path = t / "RUSHPOLL.DAT";
    {
        DosFile f(dos_fopen(path, "w"));
        ASSERT_TRUE(f);
        dos_fputs("CALL WINDOWS\n", f.get());
        EXPECT_EQ(dos_fprintf(f.get(), "  %s/%s, %02d:%02d\n", "123", "456", 9, 5), 17);
        dos_fputc('\n', f.get());
        const char end[] = "END\n";
        EXPECT_EQ(dos_fwrite(end, 1, 4, f.get()), 4u);
    }
    EXPECT_EQ(read_file(path), "CALL WINDOWS\r\n  123/456, 09:05\r\n\r\nEND\r\n");
    DosFile f(dos_fopen(path, "rt"));
    ASSERT_TRUE(f);
    EXPECT_EQ(text_lines(f.get(), 100),
              (std::vector<std::string>{"CALL WINDOWS\n", "  123/456, 09:05\n", "\n", "END\n"}));
    EXPECT_TRUE(dos_feof(f.get()));
}

TEST_F(DosFiles, TextModeReadsBareLfAndKeepsALoneCr) {
    write_file(t / "log", "one\ntwo\r\nthree\rx\nlast");
    DosFile f(dos_fopen(t / "log", "r"));
    ASSERT_TRUE(f);
    EXPECT_EQ(text_lines(f.get(), 100),
              (std::vector<std::string>{"one\n", "two\n", "three\rx\n", "last"}));
}

TEST_F(DosFiles, CtrlZEndsATextFileButNotABinaryOne) {
    const std::string bytes = "one\r\ntwo\x1a\r\nthree\r\n";
    write_file(t / "gtnet.log", bytes);
    DosFile f(dos_fopen(t / "gtnet.log", "r"));
    ASSERT_TRUE(f);
    EXPECT_EQ(text_lines(f.get(), 100), (std::vector<std::string>{"one\n", "two"}));
    EXPECT_TRUE(dos_feof(f.get()));
    EXPECT_EQ(dos_fgetc(f.get()), EOF); // stays at the end
    char buf[8];
    EXPECT_EQ(dos_fread(buf, 1, sizeof buf, f.get()), 0u);
    dos_rewind(f.get()); // a seek leaves the end again
    EXPECT_FALSE(dos_feof(f.get()));
    EXPECT_EQ(dos_fgetc(f.get()), 'o');

    DosFile b(dos_fopen(t / "gtnet.log", "rb"));
    ASSERT_TRUE(b);
    std::string got(64, '\0');
    got.resize(dos_fread(got.data(), 1, got.size(), b.get()));
    EXPECT_EQ(got, bytes);
}

TEST_F(DosFiles, LineReadsTakeAtMostNMinusOneCharacters) {
    std::string long_line(120, 'x');
    long_line[0] = 'a';
    long_line[119] = 'z';
    write_file(t / "day.log", long_line + "\r\nshort\r\n");
    struct Case {
        int n;
        std::vector<size_t> lengths;
    } cases[] = {
        {40, {39, 39, 39, 4, 6}}, // a 40-character buffer: 39 each, the rest next time
        {100, {99, 22, 6}},
        {122, {121, 6}}, // exactly the line and its "\n"
        {2, std::vector<size_t>(127, 1)},
    };
    for (const auto &c : cases) {
        DosFile f(dos_fopen(t / "day.log", "r"));
        ASSERT_TRUE(f);
        std::vector<std::string> lines = text_lines(f.get(), c.n);
        std::vector<size_t> lengths;
        std::string joined;
        for (auto &l : lines) {
            lengths.push_back(l.size());
            joined += l;
        }
        EXPECT_EQ(lengths, c.lengths) << "n = " << c.n;
        EXPECT_EQ(joined, long_line + "\nshort\n") << "n = " << c.n;
    }
    DosFile f(dos_fopen(t / "day.log", "r"));
    char one[1] = {'q'};
    EXPECT_EQ(dos_fgets(one, 1, f.get()), one); // room for the NUL only
    EXPECT_EQ(one[0], '\0');
    EXPECT_EQ(dos_fgets(one, 0, f.get()), nullptr);
}

TEST_F(DosFiles, BinaryModeIsByteForByte) {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    bytes += "\n\r\n\x1a";
    {
        DosFile f(dos_fopen(t / "RUSHPOLL.CNF", "wb"));
        ASSERT_TRUE(f);
        EXPECT_EQ(dos_fwrite(bytes.data(), 1, bytes.size(), f.get()), bytes.size());
        dos_fputs("\n", f.get());
    }
    EXPECT_EQ(read_file(t / "RUSHPOLL.CNF"), bytes + "\n");
}

TEST_F(DosFiles, UpdateModesRewriteInPlaceAndAppend) {
    write_file(t / "rushpoll.dat", "CALL WINDOWS\r\nAAAAAAAA\r\nBBBB\r\n");
    {
        // r+: rewritten from the start, nothing cut off after.
        DosFile f(dos_fopen(t / "RUSHPOLL.DAT", "r+"));
        ASSERT_TRUE(f);
        dos_fputs("CALL WINDOWS\nEND\n", f.get());
    }
    EXPECT_EQ(read_file(t / "rushpoll.dat"), "CALL WINDOWS\r\nEND\r\nAAA\r\nBBBB\r\n");
    {
        // a: every write goes to the end, whatever the position.
        DosFile f(dos_fopen(t / "rushpoll.dat", "a"));
        ASSERT_TRUE(f);
        dos_fseek(f.get(), 0, SEEK_SET);
        dos_fputs("123/456\n", f.get());
    }
    EXPECT_EQ(read_file(t / "rushpoll.dat"), "CALL WINDOWS\r\nEND\r\nAAA\r\nBBBB\r\n123/456\r\n");
    {
        // a+: reads from anywhere, appends at the end.
        DosFile f(dos_fopen(t / "rushpoll.dat", "a+"));
        ASSERT_TRUE(f);
        dos_fputs("x\n", f.get());
        dos_rewind(f.get());
        char buf[40];
        ASSERT_NE(dos_fgets(buf, sizeof buf, f.get()), nullptr);
        EXPECT_STREQ(buf, "CALL WINDOWS\n");
        // Positions are host bytes: the CR counts.
        EXPECT_EQ(dos_ftell(f.get()), 14);
    }
    {
        // w+: emptied, then read back.
        DosFile f(dos_fopen(t / "rushpoll.dat", "w+"));
        ASSERT_TRUE(f);
        dos_fputs("new\n", f.get());
        EXPECT_EQ(dos_ftell(f.get()), 5);
        EXPECT_EQ(dos_fseek(f.get(), 0, SEEK_SET), 0);
        char buf[40];
        ASSERT_NE(dos_fgets(buf, sizeof buf, f.get()), nullptr);
        EXPECT_STREQ(buf, "new\n");
        EXPECT_EQ(dos_fgets(buf, sizeof buf, f.get()), nullptr);
    }
    EXPECT_EQ(read_file(t / "rushpoll.dat"), "new\r\n");
}

TEST_F(DosFiles, OpenFailuresSetErrno) {
    errno = 0;
    EXPECT_EQ(dos_fopen(t / "missing.log", "r"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(dos_fopen(t / "missing.log", "r+"), nullptr);
    EXPECT_FALSE(fs::exists(t / "missing.log"));
    EXPECT_EQ(dos_fopen(t / "x", "q"), nullptr);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(dos_fopen(t / "x", "rz"), nullptr);
    EXPECT_EQ(dos_fopen(t / "nodir/x", "w"), nullptr);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(DosFiles, HandlesCreateWithoutTruncating) {
    std::string path = t.path + "\\KORVALE\\RUSHPOLL.CNF";
    EXPECT_EQ(dos_open_rw_create(path), -1);
    EXPECT_EQ(errno, ENOENT);
    fs::create_directory(t / "korvale");
    int fd = dos_open_rw_create(path);
    ASSERT_GE(fd, 0);
    std::string rec(1004, 'R');
    EXPECT_EQ(dos_write(fd, rec.data(), 1004), 1004);
    EXPECT_EQ(dos_write(fd, rec.data(), 1004), 1004);
    EXPECT_EQ(dos_close(fd), 0);
    auto perms = fs::status(t / "korvale/RUSHPOLL.CNF").permissions();
    EXPECT_NE(perms & fs::perms::owner_read, fs::perms::none);
    EXPECT_NE(perms & fs::perms::owner_write, fs::perms::none);

    fd = dos_open_rw_create(path);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fs::file_size(t / "korvale/RUSHPOLL.CNF"), 2008u);
    EXPECT_EQ(dos_lseek(fd, 1004, SEEK_SET), 1004);
    std::string rec2(1004, '2');
    EXPECT_EQ(dos_write(fd, rec2.data(), 1004), 1004);
    EXPECT_EQ(dos_lseek(fd, 1004 * 8, SEEK_SET), 8032);
    char buf[1004];
    EXPECT_EQ(dos_read(fd, buf, sizeof buf), 0); // past the end: nothing
    EXPECT_EQ(dos_lseek(fd, 1500, SEEK_SET), 1500);
    EXPECT_EQ(dos_read(fd, buf, sizeof buf), 508); // a short record
    EXPECT_EQ(buf[0], '2');
    EXPECT_EQ(dos_close(fd), 0);
    EXPECT_EQ(read_file(t / "korvale/RUSHPOLL.CNF"), rec + rec2);
    EXPECT_EQ(dos_read(fd, buf, 1), -1); // closed
}

// Files the program makes anew: a stale file of that name goes first and
// keeps its bits; a link in its place, followed or dangling, is refused and
// nothing is written where it leads; neither is a directory or a FIFO.
TEST_F(DosFiles, MadeAnewNeverThroughALink) {
    write_file(t / "VICTIM", "theirs");
    fs::create_symlink(t / "VICTIM", t / "LINKED");
    fs::create_symlink(t / "NOFILE", t / "DANGLING");
    fs::create_directory(t / "DIR");
    ASSERT_EQ(mkfifo((t / "FIFO").c_str(), 0600), 0);
    struct Case {
        const char *name;
        int err;
    } refused[] = {{"LINKED", ELOOP}, {"DANGLING", ELOOP}, {"DIR", EISDIR}, {"FIFO", ENODEV}};
    for (const Case &c : refused) {
        errno = 0;
        EXPECT_EQ(dos_fcreate(t / c.name, "wt"), nullptr) << c.name;
        EXPECT_EQ(errno, c.err) << c.name;
        errno = 0;
        EXPECT_EQ(dos_create_new(t / c.name), -1) << c.name;
        EXPECT_EQ(errno, c.err) << c.name;
    }
    EXPECT_EQ(read_file(t / "VICTIM"), "theirs");
    EXPECT_FALSE(fs::exists(t / "NOFILE"));
    EXPECT_TRUE(fs::is_symlink(t / "LINKED"));

    write_file(t / "RUSHPOLL.DAT", "stale and longer");
    fs::permissions(t / "RUSHPOLL.DAT", fs::perms(0640));
    DosFile f(dos_fcreate(t / "rushpoll.dat", "wt"));
    ASSERT_TRUE(f);
    dos_fputs("new\n", f.get());
    ASSERT_EQ(dos_fclose(f.release()), 0);
    EXPECT_EQ(read_file(t / "RUSHPOLL.DAT"), "new\r\n");
    EXPECT_EQ(fs::status(t / "RUSHPOLL.DAT").permissions(), fs::perms(0640));
    EXPECT_EQ(dos_fcreate(t / "X", "r"), nullptr); // only for writing
}

// The program's own files are reopened without following a link; the
// configuration's handle follows only a link its file's owner (or root)
// made, and never creates a file where a dangling one leads.
TEST_F(DosFiles, ReopenedOwnFilesAndTrustedLinks) {
    write_file(t / "VICTIM", "theirs");
    fs::create_symlink(t / "VICTIM", t / "RUSHPOLL.DAT");
    errno = 0;
    EXPECT_EQ(dos_fopen_own(t / "RUSHPOLL.DAT", "r+t"), nullptr);
    EXPECT_EQ(errno, ELOOP);
    DosFile plain(dos_fopen(t / "RUSHPOLL.DAT", "rt")); // others follow it
    EXPECT_TRUE(plain);

    // Our own link to our own file: the sysop's.
    EXPECT_TRUE(dos_link_trusted(t / "RUSHPOLL.DAT"));
    int fd = dos_open_rw_create(t / "RUSHPOLL.DAT");
    EXPECT_GE(fd, 0);
    dos_close(fd);
    if (geteuid() != 0) GTEST_SKIP() << "another user's link needs root to make";
    ASSERT_EQ(lchown((t / "RUSHPOLL.DAT").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(dos_link_trusted(t / "RUSHPOLL.DAT"));
    errno = 0;
    EXPECT_EQ(dos_open_rw_create(t / "RUSHPOLL.DAT"), -1);
    EXPECT_EQ(errno, ELOOP);
    fs::create_symlink(t / "NOFILE", t / "RUSHPOLL.CNF");
    ASSERT_EQ(lchown((t / "RUSHPOLL.CNF").c_str(), 65534, 65534), 0);
    EXPECT_EQ(dos_open_rw_create(t / "RUSHPOLL.CNF"), -1);
    EXPECT_FALSE(fs::exists(t / "NOFILE"));
    EXPECT_EQ(read_file(t / "VICTIM"), "theirs");
}

// A look at a few bytes: by the path as written, by DOS's rule where the
// case differs, and nothing where the file is short or no file.
TEST_F(DosFiles, PeekReadsTheBytesAtAPlace) {
    std::filesystem::create_directories(t / "Gt/korvale");
    write_file(t / "Gt/korvale/rushpoll.cnf", "0123456789");
    ASSERT_EQ(mkfifo((t / "Gt/korvale/FIFO").c_str(), 0600), 0);
    struct Case {
        std::string path;
        long at;
        unsigned n;
        const char *want; // nullptr: false
    };
    const std::string base = t.path;
    const Case cases[] = {
        {base + "/Gt/korvale/rushpoll.cnf", 3, 2, "34"},
        {base + "/GT/KORVALE\\RUSHPOLL.CNF", 8, 2, "89"},
        {base + "/Gt\\korvale\\rushpoll.cnf", 0, 1, "0"},
        {base + "/Gt/korvale/rushpoll.cnf", 9, 2, nullptr},
        {base + "/Gt/korvale/none.cnf", 0, 1, nullptr},
        {base + "/Gt/korvale", 0, 1, nullptr},
        {base + "/Gt/korvale/FIFO", 0, 1, nullptr},
    };
    for (const Case &c : cases) {
        char got[4] = {};
        EXPECT_EQ(dos_peek(c.path, c.at, got, c.n), c.want != nullptr) << c.path;
        if (c.want) {
            EXPECT_EQ(std::string(got), c.want) << c.path;
        }
    }
}
