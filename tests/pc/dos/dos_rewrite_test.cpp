// Handles for whole-file rewrites: read-only opens that refuse what is not
// a regular file, and the new file beside the old one.
#include "dos_fixture.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_rewrite.h"
#include "pc/exec/dosbox.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

using DosRewrite = DosTest;

// A regular file opens under a name in another case and gives up its bytes, while what is refused
// answers -1 with an errno that says why. The descriptor is for reading alone, so the write on it
// has to fail.
TEST_F(DosRewrite, OpenReadRefusesWhatIsNoRegularFile) {
    write_file(t / "ROUTING.BBS", "x");
    int fd = dos_open_read(t / "routing.bbs");
    ASSERT_GE(fd, 0);
    char c = 0;
    EXPECT_EQ(dos_read(fd, &c, 1), 1);
    EXPECT_EQ(c, 'x');
    EXPECT_EQ(dos_write(fd, "y", 1), -1); // read only
    dos_close(fd);

    // The FIFO has no writer, so an open that waited for one would hang the test rather than fail
    // it.
    ASSERT_EQ(mkfifo((t / "FIFO").c_str(), 0600), 0);
    fs::create_directory(t / "DIR");
    struct Case {
        std::string path;
        int err;
    };
    for (const Case &k : {Case{t / "NONE", ENOENT}, Case{t / "DIR", EISDIR},
                          Case{t / "FIFO", ENODEV}, Case{"/dev/null", ENODEV}}) {
        // Reset for each case: the last two both expect ENODEV, and a value left by the FIFO would
        // otherwise satisfy the check on /dev/null.
        errno = 0;
        EXPECT_EQ(dos_open_read(k.path), -1) << k.path;
        EXPECT_EQ(errno, k.err) << k.path;
    }
}

TEST_F(DosRewrite, TempBesideTheOldFileWithItsPermissions) {
    const std::string old = t / "KORVALE/RUSHPOLL.CNF";
    fs::create_directory(t / "KORVALE");
    write_file(old, "old");
    fs::permissions(old, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    const std::string stem = "RUSHPOLL.$$" + std::to_string(getpid());
    // The new name has to differ from this one even though the pid is the same. The check further
    // down that it still reads "stale" shows it was neither reused nor truncated.
    write_file(t / "KORVALE/" + stem, "stale"); // a killed run's, with our pid
    std::string temp, other;
    int fd = dos_create_temp(old, &temp);
    ASSERT_GE(fd, 0);
    dos_close(fd);
    // Our pid and a number no one can tell beforehand.
    const std::string head = t / "KORVALE/" + (stem + "-");
    EXPECT_EQ(temp.compare(0, head.size(), head), 0) << temp;
    // Strictly longer than the head, so something must follow the dash.
    EXPECT_GT(temp.size(), head.size());
    // The same old file again while the first temp still exists: the second call has to find a
    // name of its own.
    fd = dos_create_temp(old, &other);
    ASSERT_GE(fd, 0);
    dos_close(fd);
    EXPECT_NE(other, temp);
    EXPECT_EQ(read_file(t / "KORVALE/" + stem), "stale");
    EXPECT_EQ(fs::status(temp).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // Without an old file: the usual bits less the umask.
    mode_t mask = umask(027);
    // 0666 less a umask of 027 leaves 0640. The umask belongs to the whole process, so it is put
    // back before the ASSERT, which may leave the test early.
    fd = dos_create_temp(t / "KORVALE/RUSHPOLL.BAK", &temp);
    umask(mask);
    ASSERT_GE(fd, 0);
    dos_close(fd);
    EXPECT_EQ(fs::status(temp).permissions(), fs::perms(0640));
}

TEST_F(DosRewrite, StaleTempsOfKilledRewritesAreRemoved) {
    fs::create_directory(t / "KORVALE");
    // What counts as stale is the stem, ".$$", digits, and optionally a dash with more digits, in
    // upper or lower case. Each kept name breaks that form somewhere: no digits, a letter after
    // them, an empty number on one side of the dash, a second dash, or another stem or extension.
    const char *stale[] = {"RUSHPOLL.$$4711", "RUSHPOLL.$$4711-3", "rushpoll.$$12"};
    const char *kept[] = {"RUSHPOLL.CNF",     "RUSHPOLL.BAK",  "RUSHPOLL.$$",
                          "RUSHPOLL.$$12x",   "RUSHPOLL.$$-1", "RUSHPOLL.$$1-",
                          "RUSHPOLL.$$1-2-3", "OTHER.$$12",    "RUSHPOLL.LCK"};
    for (const char *n : stale)
        write_file(t / (std::string("KORVALE/") + n), "x");
    for (const char *n : kept)
        write_file(t / (std::string("KORVALE/") + n), "x");
    fs::create_directory(t / "KORVALE/RUSHPOLL.$$99"); // not a file: left alone
    // The answer is the number of files removed. The directory fits the pattern too, but is
    // neither counted nor touched.
    EXPECT_EQ(dos_remove_stale_temps(t / "KORVALE/RUSHPOLL.CNF"), 3);
    for (const char *n : stale)
        EXPECT_FALSE(fs::exists(t / (std::string("KORVALE/") + n))) << n;
    for (const char *n : kept)
        EXPECT_TRUE(fs::exists(t / (std::string("KORVALE/") + n))) << n;
    EXPECT_TRUE(fs::is_directory(t / "KORVALE/RUSHPOLL.$$99"));
}

// DOSBox's files beside the board: RUSHPOLL.DBX made anew, then appended
// to; RUSHPOLL.SCR renamed into place. A link planted at either name is
// never written through.
TEST_F(DosRewrite, DosboxFilesNeverThroughALink) {
    write_file(t / "VICTIM", "theirs");
    fs::create_symlink(t / "VICTIM", t / "RUSHPOLL.DBX");
    // Both ways of opening must refuse the link itself; ELOOP is what open gives for a link under
    // O_NOFOLLOW.
    for (bool anew : {true, false}) {
        errno = 0;
        EXPECT_EQ(dosbox_log_open(t / "RUSHPOLL.DBX", anew), -1) << anew;
        EXPECT_EQ(errno, ELOOP) << anew;
    }
    // This removes the link, not VICTIM behind it.
    fs::remove(t / "RUSHPOLL.DBX");
    write_file(t / "RUSHPOLL.DBX", "an earlier run's");
    int fd = dosbox_log_open(t / "RUSHPOLL.DBX", true);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(dos_write(fd, "one\n", 4), 4);
    dos_close(fd);
    fd = dosbox_log_open(t / "RUSHPOLL.DBX", false);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(dos_write(fd, "two\n", 4), 4);
    dos_close(fd);
    // The earlier run's text is gone, the second open added to the first, and dos_write left the
    // bare line feeds as they were.
    EXPECT_EQ(read_file(t / "RUSHPOLL.DBX"), "one\ntwo\n");

    fs::create_symlink(t / "VICTIM", t / "RUSHPOLL.SCR");
    std::string temp;
    fd = dos_create_temp(t / "RUSHPOLL.SCR", &temp);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(dos_write(fd, "screen", 6), 6);
    dos_close(fd);
    // A rename replaces the link as a directory entry, so the screen ends up in a regular file and
    // VICTIM keeps its text.
    ASSERT_EQ(dos_replace(temp, t / "RUSHPOLL.SCR"), 0);
    EXPECT_FALSE(fs::is_symlink(t / "RUSHPOLL.SCR"));
    EXPECT_EQ(read_file(t / "RUSHPOLL.SCR"), "screen");
    EXPECT_EQ(read_file(t / "VICTIM"), "theirs");
}
