// The block reader against a model of the character-at-a-time text reader
// it replaced, and the streams' error state.
#include "dos_fixture.h"
#include "pc/dos/dos.h"
#include "support/old_text_reader.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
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
    // The expected side of the comparison. The loop's cap of 1 << 22 reads keeps a reader that
    // never reaches its end from hanging the test, and the closing "end" or "open" tells whether
    // it stopped at the end of the file.
    OldTextReader m{bytes, text};
    std::string out, line;
    for (int i = 0; i < 1 << 22 && m.gets(&line, n); ++i)
        out += std::string(line.c_str()) + (m.at_end() ? "|E\n" : "|\n"); // as C strings
    return out + (m.at_end() ? "end" : "open");
}

std::string trace_stream(const std::string &path, bool text, int n) {
    DosFile f(dos_fopen(path, text ? "rt" : "rb"));
    // No model trace equals this text: one with lines in it contains a "|", and one without is
    // just "end" or "open".
    if (!f) return "cannot open";
    std::string out;
    std::vector<char> buf(static_cast<size_t>(n));
    for (int i = 0; i < 1 << 22 && dos_fgets(buf.data(), n, f.get()); ++i)
        out += std::string(buf.data()) + (dos_feof(f.get()) ? "|E\n" : "|\n");
    return out + (dos_feof(f.get()) ? "end" : "open");
}

// A stream of `path` that reads in 4 kB blocks: opened on the empty file,
// whose bytes come after the stream's first read.
DosFile small_block_stream(const fs::path &path, bool text) {
    // The first read meets the end of the empty file, and dos_clearerr drops that state so that
    // later reads go on. Callers then fill the same path, which works only while the stream and
    // the path still mean the same file.
    write_file(path, "");
    DosFile f(dos_fopen(path, text ? "rt" : "rb"));
    dos_fgetc(f.get());
    dos_clearerr(f.get());
    return f;
}

// Every line `f` gives from its start with `n`, by dos_fgetline or as a
// view, with the length answered and the stream's end-of-file, error and
// place after each read; `skip` bytes (a line) are read first, untraced.
std::string trace_reads(DOSFILE *f, int n, bool view, size_t skip = 0) {
    // Going back to the start lets one stream serve many traces, even after the file has been
    // filled with other bytes.
    dos_rewind(f);
    if (skip) {
        // One byte more than `skip` for the terminating NUL: dos_fgets then takes at most `skip`
        // bytes and stops at the line feed that ends them.
        std::vector<char> line(skip + 1);
        dos_fgets(line.data(), static_cast<int>(line.size()), f);
    }
    std::string out;
    // The buffer has exactly n bytes, or one when n is 0, so a memory checker can notice a write
    // even one byte too far.
    std::unique_ptr<char[]> buf(new char[static_cast<size_t>(std::max(n, 1))]);
    for (int i = 0; i < 1 << 22; ++i) {
        std::string line;
        int got;
        if (view) {
            DosLine l;
            got = dos_fgetview(f, n, &l);
            line.assign(l.text, l.len);
            // A view reports the line feed as a flag and not as part of its text, so it is added
            // here to match the copied line.
            if (l.newline) line += '\n';
        } else {
            got = dos_fgetline(buf.get(), n, f);
            // A negative answer cast to size_t would become a huge length, hence the floor of 0.
            line.assign(buf.get(), static_cast<size_t>(std::max(got, 0)));
        }
        out += std::to_string(got) + ":" + line + "|" + std::to_string(dos_feof(f)) +
               std::to_string(dos_ferror(f)) + " " + std::to_string(dos_ftell(f)) + "\n";
        // Tested after the line is added, so the trace also holds the state and place left by the
        // read that gave nothing.
        if (got <= 0) break;
    }
    return out;
}

std::string trace_file(const fs::path &path, const std::string &bytes, bool text, int n, bool view,
                       bool small_blocks) {
    // The order matters: a small-block stream has to be opened before the bytes are written, the
    // ordinary one after them.
    DosFile f = small_blocks ? small_block_stream(path, text) : nullptr;
    write_file(path, bytes);
    if (!f) f.reset(dos_fopen(path, text ? "rt" : "rb"));
    return trace_reads(f.get(), n, view);
}

} // namespace

TEST_F(DosStreams, ViewedLinesAreThoseCopied) {
    // Each case is read with its bytes laid across a block boundary at
    // every place, so that any byte of it may end a block.
    const std::string a = std::string(117, 'a'), b = std::string(118, 'b');
    // With n = 119 a read holds 118 characters. 117 of 'a' and the line feed just fit, while 118
    // of 'b' fill the buffer and leave their line end to the next read. The cases "at the limit"
    // put a carriage return in that last place, where the reader must look at the following byte.
    struct Case {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"crlf", "one\r\ntwo\r\n"},
        {"bare lf", "one\ntwo\n"},
        {"lone cr", "a\rb\r\r\nc\r\n"},
        {"line of the limit", a + "\r\n" + b + "\r\n" + b + "\n"},
        {"cr at the limit", a + "\r" + "x\r\n" + b + "\r" + "\r\n"},
        {"long line", std::string(300, 'L') + "\r\nnext\r\n"},
        {"ctrl-z", "one\r\ntwo\x1a\r\nthree\r\n"},
        {"cr before ctrl-z", "one\r\x1arest"},
        {"cr at the limit before ctrl-z", a + "\r\x1a"},
        {"no final line end", "one\r\ntwo"},
        {"cr last in the file", "one\r\ntwo\r"},
        {"nul", std::string("a\0b\r\n\0\r\n", 8)},
    };
    // The first stream is text and the second binary, which is why `&f == streams` prints as the
    // text flag. Both stay open while the file is rewritten for each cut.
    DosFile streams[] = {small_block_stream(t / "f", true), small_block_stream(t / "f", false)};
    // For "crlf", 10 bytes long, cut 0 starts the case in the second block, cut 10 ends it flush
    // with the first, and cut 4 parts the first "\r" from its "\n".
    for (const Case &c : cases)
        for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            // A line read first brings the case to `cut` bytes before the
            // end of the first block.
            const size_t skip = 4096 - cut;
            write_file(t / "f", std::string(skip - 1, 'f') + "\n" + c.bytes);
            for (DosFile &f : streams)
                for (int n : {0, 1, 2, 3, 40, 119, 1 << 16})
                    ASSERT_EQ(trace_reads(f.get(), n, true, skip),
                              trace_reads(f.get(), n, false, skip))
                        << c.name << " cut " << cut << " text " << (&f == streams) << " n " << n;
        }
}

TEST_F(DosStreams, RandomFilesViewedAsCopied) {
    // Lines of every length up to several blocks, line ends of every kind.
    std::mt19937 rng(1971);
    // The empty end joins a line to the next, so lines can grow beyond the length drawn for them.
    const char *const ends[] = {"\r\n", "\n", "\r", "\r\r\n", "\n\r", ""};
    auto random_file = [&](size_t size) {
        std::string bytes;
        while (bytes.size() < size) {
            // About one line in eight may have up to 11999 characters, nearly three blocks of
            // 4096; the others stay below 130.
            const size_t len = rng() % 8 == 0 ? rng() % 12000 : rng() % 130;
            bytes += std::string(len, static_cast<char>('a' + rng() % 26));
            bytes += ends[rng() % std::size(ends)];
        }
        // About one file in four gets a Ctrl-Z somewhere. The modulo is never by zero, as the loop
        // above has filled at least `size` bytes, and the sizes passed are 20000 or more.
        if (rng() % 4 == 0) bytes.insert(rng() % bytes.size(), "\x1a");
        return bytes;
    };
    for (int round = 0; round < 60; ++round) {
        const std::string bytes = random_file(20000 + rng() % 40000);
        // Every third round has room for 65535 characters, so that whole lines spanning blocks
        // come back in one read; the others use 2 to 151 and break long lines up.
        const int n = round % 3 == 0 ? 1 << 16 : 2 + static_cast<int>(rng() % 150);
        const bool text = round % 5 != 0;
        ASSERT_EQ(trace_file(t / "f", bytes, text, n, true, true),
                  trace_file(t / "f", bytes, text, n, false, true))
            << "round " << round << " n " << n;
    }
    // The blocks of a long log.
    const std::string log = random_file(600000);
    for (int n : {119, 1 << 16})
        ASSERT_EQ(trace_file(t / "f", log, true, n, true, false),
                  trace_file(t / "f", log, true, n, false, false))
            << "n " << n;
}

TEST_F(DosStreams, LinesAreThoseOfTheCharacterReader) {
    const std::string big(1 << 20, 'x'); // one read block
    // In the cases across blocks, big.substr(1) is one byte short of a block: the "\r" is the
    // block's last byte, and whether a "\n" follows is known only from the next block.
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
                // Large files are read with 3, 119 and 1 << 21 only. At n = 3, two characters a
                // time, a block takes about 524288 reads, well under the cap of 1 << 22 in the
                // trace functions.
                if (big_file && n != 3 && n < 100) continue;
                ASSERT_EQ(trace_stream(t / "f", text, n), trace_model(c.bytes, text, n))
                    << c.name << " text " << text << " n " << n;
            }
    }
}

TEST_F(DosStreams, RandomFilesReadAsTheCharacterReaderReadThem) {
    std::mt19937 rng(1994);
    // The line feed is listed twice to make lines short. Two rounds in three draw from the first
    // seven entries only, leaving out '-' and the NUL, which would cut a line short in the trace.
    const char alphabet[] = {'a', 'b', ' ', '\r', '\n', '\n', '\x1a', '-', '\0'};
    for (int round = 0; round < 400; ++round) {
        std::string bytes(rng() % 200, ' ');
        for (char &c : bytes)
            c = alphabet[rng() % (round % 3 == 0 ? sizeof alphabet : sizeof alphabet - 2)];
        write_file(t / "f", bytes);
        const int n = 2 + static_cast<int>(rng() % 50);
        const bool text = rng() % 4 != 0;
        ASSERT_EQ(trace_stream(t / "f", text, n), trace_model(bytes, text, n))
            << "round " << round << " n " << n;
    }
}

TEST_F(DosStreams, OnlyRegularFilesOpen) {
    // Names are made in upper case and opened in lower case, so the refusal applies to what the
    // lookup finds.
    fs::create_directory(t / "GTNET.LOG");
    ASSERT_EQ(mkfifo((t / "ROUTING.BBS").c_str(), 0600), 0);
    for (const char *mode : {"r", "r+", "a", "w"}) {
        errno = 0;
        EXPECT_EQ(dos_fopen(t / "gtnet.log", mode), nullptr) << mode;
        EXPECT_EQ(errno, EISDIR) << mode;
        // A FIFO with no writer would block a plain open for ever.
        errno = 0;
        EXPECT_EQ(dos_fopen(t / "routing.bbs", mode), nullptr) << mode;
        // Only a nonzero errno is asked for, since the error for a FIFO can depend on the
        // direction of the open.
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
        // A stream opened for appending cannot be read. dos_ferror answers the errno itself, not
        // just a flag, and the failure must not pass for the end of the file.
        DosFile f(dos_fopen(t / "f", "a"));
        char buf[10];
        EXPECT_EQ(dos_fgets(buf, sizeof buf, f.get()), nullptr);
        EXPECT_EQ(dos_ferror(f.get()), EBADF);
        EXPECT_FALSE(dos_feof(f.get()));
        dos_clearerr(f.get());
        DosLine line;
        // The view answers 0 here, so a caller needs dos_ferror to tell a failed read from the
        // end.
        EXPECT_EQ(dos_fgetview(f.get(), sizeof buf, &line), 0);
        EXPECT_EQ(dos_ferror(f.get()), EBADF);
        EXPECT_EQ(line.len, 0u);
    }
    {
        DosFile f(dos_fopen(t / "f", "r"));
        EXPECT_EQ(dos_fputs("x\n", f.get()), EOF);
        EXPECT_EQ(dos_ferror(f.get()), EBADF);
        dos_clearerr(f.get());
        EXPECT_EQ(dos_ferror(f.get()), 0);
    }
    // A full disk (a file size limit stands in): the write fails, the stream
    // says so, and so does closing it.
    const std::string path = t / "full";
    // The size limit and the ignored signal hold for the child alone. It leaves by _exit, which
    // skips the exit handlers inherited from the test program, and each code names the step that
    // failed.
    pid_t pid = fork();
    if (pid == 0) {
        // By default SIGXFSZ kills the process; ignored, it lets the write fail with EFBIG.
        signal(SIGXFSZ, SIG_IGN);
        rlimit lim{100, 100};
        setrlimit(RLIMIT_FSIZE, &lim);
        DOSFILE *f = dos_fopen(path, "w");
        if (!f) _exit(10);
        // Ten lines of 40 digits, each ended by CR LF, come to 420 bytes against a limit of 100.
        for (int i = 0; i < 10; ++i)
            dos_fputs("0123456789012345678901234567890123456789\n", f);
        if (dos_fflush(f) != EOF || dos_ferror(f) != EFBIG) _exit(11);
        // The error sticks: a later write fails too, and dos_fclose still reports the first cause
        // in errno.
        if (dos_fputs("more\n", f) != EOF) _exit(12);
        if (dos_fclose(f) != EOF || errno != EFBIG) _exit(13);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(fs::file_size(path), 100u);
}

TEST_F(DosStreams, ReadsThenWritesKeepTheirPlace) {
    write_file(t / "f", "CALL WINDOWS\r\nold line\r\n");
    {
        DosFile f(dos_fopen(t / "f", "r+"));
        char buf[40];
        ASSERT_NE(dos_fgets(buf, sizeof buf, f.get()), nullptr);
        // The place counts bytes of the file: 12 letters and spaces plus CR LF make 14, though
        // text mode hands over no CR.
        EXPECT_EQ(dos_ftell(f.get()), 14);
        // The write belongs at 14, where the reader stopped, and not after whatever was read
        // ahead. Three bytes replace "old" and move the place to 17.
        dos_fputs("new", f.get());
        EXPECT_EQ(dos_ftell(f.get()), 17);
    }
    EXPECT_EQ(read_file(t / "f"), "CALL WINDOWS\r\nnew line\r\n");
    // What a stream holds at the end of the program is written out.
    DOSFILE *f = dos_fopen(t / "g", "w");
    dos_fputs("kept\n", f);
    // The file is checked before dos_fclose, so the flush alone must have written the text.
    dos_flushall();
    EXPECT_EQ(read_file(t / "g"), "kept\r\n");
    dos_fclose(f);
}

TEST_F(DosStreams, CommitAndReplace) {
    write_file(t / "GTNETDAY.LOG", "old\r\n");
    DosFile f(dos_fopen(t / "$$TEMP$$.$$$", "w"));
    dos_fputs("new\n", f.get());
    EXPECT_EQ(dos_fcommit(f.get()), 0);
    // Closes the stream before the file is renamed.
    f.reset();
    // Both names are given in the other case; the new text has to land under the existing
    // GTNETDAY.LOG.
    EXPECT_EQ(dos_replace(t / "$$temp$$.$$$", t / "gtnetday.log"), 0);
    EXPECT_EQ(read_file(t / "GTNETDAY.LOG"), "new\r\n");
    EXPECT_FALSE(fs::exists(t / "$$TEMP$$.$$$"));
    // A replace whose source is missing fails and must leave the target as it was.
    EXPECT_EQ(dos_replace(t / "missing", t / "GTNETDAY.LOG"), -1);
    EXPECT_EQ(read_file(t / "GTNETDAY.LOG"), "new\r\n");
}
