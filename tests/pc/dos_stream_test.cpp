// The block reader against a model of the character-at-a-time text reader
// it replaced, and the streams' error state.
#include "dos_fixture.h"
#include "pc/dos/dos.h"
#include "support/old_text_reader.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

using DosStreams = DosTest;

namespace {

// Every line read with `n`, with the end-of-file state after each read.
std::string trace_model(const std::string &bytes, bool text, int n) {
    // Gives the lines to expect. As trace_stream does, it marks a line "|E" when the end was
    // already known after reading it, so reporting the end one read too early or too late shows up
    // as a difference.
    OldTextReader m{bytes, text};
    std::string out, line;
    for (int i = 0; i < 1 << 22 && m.gets(&line, n); ++i)
        out += std::string(line.c_str()) + (m.at_end() ? "|E\n" : "|\n"); // as C strings
    return out + (m.at_end() ? "end" : "open");
}

std::string trace_stream(const std::string &path, bool text, int n) {
    DosFile f(dos_fopen(path, text ? "rt" : "rb"));
    if (!f) return "cannot open";
    std::string out;
    // The buffer has exactly the n bytes that dos_fgets is told of, terminating NUL included.
    std::vector<char> buf(static_cast<size_t>(n));
    // The cap only matters for a stream that never stops giving lines. In that case the trace
    // closes with "open" and not "end".
    for (int i = 0; i < 1 << 22 && dos_fgets(buf.data(), n, f.get()); ++i)
        out += std::string(buf.data()) + (dos_feof(f.get()) ? "|E\n" : "|\n");
    return out + (dos_feof(f.get()) ? "end" : "open");
}

} // namespace

// Each case goes through the stream and the model in text and in binary mode, with buffers from 2
// bytes up to one larger than a whole block.
TEST_F(DosStreams, LinesAreThoseOfTheCharacterReader) {
    const std::string big(1 << 20, 'x'); // one read block
    // The large cases are built around 1 << 20 bytes. Dropping one 'x' makes the following "\r"
    // the last byte of the block, so its partner must be fetched from the next one; keeping all of
    // them puts the "\n" or the Ctrl-Z into the second block.
    struct Case {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"crlf", "one\r\ntwo\r\n"},
        {"no line end", "one\r\ntwo"},
        {"lone cr last", "one\r\ntwo\r"},
        {"cr cr lf", "a\r\r\nb"},
        {"lf cr", "a\n\rb\r\n"},
        {"ctrl-z", "one\r\ntwo\x1a\r\nthree\r\n"},
        {"cr before ctrl-z", "one\r\x1arest"},
        {"ctrl-z first", "\x1a\r\n"},
        {"cr lf across blocks", big.substr(1) + "\r\nnext\r\n"},
        {"cr at block end, no lf", big.substr(1) + "\rnext"},
        {"ctrl-z in second block", big + "ab\x1a" + "cd"},
        {"lf first in second block", big + "\nz"},
    };
    for (const Case &c : cases) {
        write_file(t / "f", c.bytes);
        const bool big_file = c.bytes.size() > 1000;
        for (bool text : {true, false})
            for (int n : {2, 3, 5, 40, 119, 1 << 21}) {
                // Of the small sizes only 3 is used on large files, which limits the number of
                // reads. It takes two characters at a time, and as 1048575 is odd, the read that
                // takes the last 'x' also has to take the line end across the boundary.
                if (big_file && n != 3 && n < 100) continue;
                ASSERT_EQ(trace_stream(t / "f", text, n), trace_model(c.bytes, text, n))
                    << c.name << " text " << text << " n " << n;
            }
    }
}

TEST_F(DosStreams, RandomFilesReadAsTheCharacterReaderReadThem) {
    // With a fixed seed the generator gives the same sequence on every run, so a failing round can
    // be repeated.
    std::mt19937 rng(1994);
    const char alphabet[] = {'a', 'b', ' ', '\r', '\n', '\n', '\x1a', '-', '\0'};
    for (int round = 0; round < 400; ++round) {
        // Lengths run from 0 to 199, so an empty file may come up as well.
        std::string bytes(rng() % 200, ' ');
        // no
        for (char &c : bytes)
            c = alphabet[rng() % (round % 3 == 0 ? sizeof alphabet : sizeof alphabet - 2)];
        write_file(t / "f", bytes);
        // From 2 to 51: room for at least one character beside the NUL, so each read can move
        // forward.
        const int n = 2 + static_cast<int>(rng() % 50);
        const bool text = rng() % 4 != 0;
        ASSERT_EQ(trace_stream(t / "f", text, n), trace_model(bytes, text, n))
            << "round " << round << " n " << n;
    }
}

// A directory and a FIFO are refused in every mode listed, and by dos_open_rw_create too. The
// lower-case names must lead to the upper-case entries.
TEST_F(DosStreams, OnlyRegularFilesOpen) {
    fs::create_directory(t / "GTNET.LOG");
    ASSERT_EQ(mkfifo((t / "ROUTING.BBS").c_str(), 0600), 0);
    for (const char *mode : {"r", "r+", "a", "w"}) {
        errno = 0;
        EXPECT_EQ(dos_fopen(t / "gtnet.log", mode), nullptr) << mode;
        EXPECT_EQ(errno, EISDIR) << mode;
        // A FIFO with no writer would block a plain open for ever.
        errno = 0;
        EXPECT_EQ(dos_fopen(t / "routing.bbs", mode), nullptr) << mode;
        EXPECT_NE(errno, 0) << mode;
    }
    EXPECT_EQ(dos_fopen("/dev/null", "r"), nullptr);
    EXPECT_EQ(errno, ENODEV);
    EXPECT_EQ(dos_open_rw_create(t / "gtnet.log"), -1);
    EXPECT_EQ(dos_open_rw_create(t / "routing.bbs"), -1);
}

TEST_F(DosStreams, ReadAndWriteErrorsAreKept) {
    write_file(t / "f", "line\r\n");
    {
        // Reading an append stream fails with EBADF, kept apart from the end of the file, which
        // stays unset.
        DosFile f(dos_fopen(t / "f", "a"));
        char buf[10];
        EXPECT_EQ(dos_fgets(buf, sizeof buf, f.get()), nullptr);
        EXPECT_EQ(dos_ferror(f.get()), EBADF);
        EXPECT_FALSE(dos_feof(f.get()));
    }
    {
        DosFile f(dos_fopen(t / "f", "r"));
        EXPECT_EQ(dos_fputs("x\n", f.get()), EOF);
        EXPECT_EQ(dos_ferror(f.get()), EBADF);
        // Until it is cleared, the error stays with the stream.
        dos_clearerr(f.get());
        EXPECT_EQ(dos_ferror(f.get()), 0);
    }
    // A full disk (a file size limit stands in): the write fails, the stream
    // says so, and so does closing it.
    const std::string path = t / "full";
    // Forked because a lowered hard limit cannot be raised again without privilege; the test
    // program itself keeps its own.
    pid_t pid = fork();
    if (pid == 0) {
        // Without this the signal would end the child before the write could return EFBIG.
        signal(SIGXFSZ, SIG_IGN);
        rlimit lim{100, 100};
        setrlimit(RLIMIT_FSIZE, &lim);
        DOSFILE *f = dos_fopen(path, "w");
        if (!f) _exit(10);
        for (int i = 0; i < 10; ++i)
            dos_fputs("0123456789012345678901234567890123456789\n", f);
        // The lines may still sit in the stream's buffer, so the flush is the point by which the
        // failure has to show.
        if (dos_fflush(f) != EOF || dos_ferror(f) != EFBIG) _exit(11);
        if (dos_fputs("more\n", f) != EOF) _exit(12);
        if (dos_fclose(f) != EOF || errno != EFBIG) _exit(13);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The bytes that fitted under the limit were written, and nothing beyond them.
    EXPECT_EQ(fs::file_size(path), 100u);
}

TEST_F(DosStreams, ReadsThenWritesKeepTheirPlace) {
    write_file(t / "f", "CALL WINDOWS\r\nold line\r\n");
    {
        DosFile f(dos_fopen(t / "f", "r+"));
        char buf[40];
        ASSERT_NE(dos_fgets(buf, sizeof buf, f.get()), nullptr);
        // 14 is "CALL WINDOWS" with its CR LF, counted as the bytes lie in the file.
        EXPECT_EQ(dos_ftell(f.get()), 14);
        // Overwrites in place: "new" takes bytes 14 to 16, and " line" after it remains.
        dos_fputs("new", f.get());
        EXPECT_EQ(dos_ftell(f.get()), 17);
    }
    EXPECT_EQ(read_file(t / "f"), "CALL WINDOWS\r\nnew line\r\n");
    // What a stream holds at the end of the program is written out.
    DOSFILE *f = dos_fopen(t / "g", "w");
    dos_fputs("kept\n", f);
    dos_flushall();
    // Read while the stream is still open; the "\n" given to the text stream has become CR LF.
    EXPECT_EQ(read_file(t / "g"), "kept\r\n");
    dos_fclose(f);
}

TEST_F(DosStreams, CommitAndReplace) {
    write_file(t / "GTNETDAY.LOG", "old\r\n");
    DosFile f(dos_fopen(t / "$$TEMP$$.$$$", "w"));
    dos_fputs("new\n", f.get());
    // Commit, close, then replace: the new text is complete under its temporary name before it
    // takes over the old one.
    EXPECT_EQ(dos_fcommit(f.get()), 0);
    f.reset();
    EXPECT_EQ(dos_replace(t / "$$temp$$.$$$", t / "gtnetday.log"), 0);
    EXPECT_EQ(read_file(t / "GTNETDAY.LOG"), "new\r\n");
    EXPECT_FALSE(fs::exists(t / "$$TEMP$$.$$$"));
    // The failed call must not have removed or emptied the target, as the next check shows.
    EXPECT_EQ(dos_replace(t / "missing", t / "GTNETDAY.LOG"), -1);
    EXPECT_EQ(read_file(t / "GTNETDAY.LOG"), "new\r\n");
}
