// Starts on a board with something wrong in it: the exit code, the message
// naming the file and the reason, and every file of the board as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <sys/stat.h>

#include "board.h"

namespace {

namespace fs = std::filesystem;

// The date is the day the board's clock stands at, 2026-12-20, so this is the log of the current
// day.
const std::string DAY_LOG = dos_text("12-20-26\n100/100 08:00-08:05 Mail exchanged\n");

// Every file below the board and its bytes (the lock file left out: a start
// makes it, and it holds nothing).
std::map<std::string, std::string> files_of(const Board &b) {
    // Keyed by path, so comparing two of these maps shows a file added, removed or changed.
    std::map<std::string, std::string> all;
    for (const auto &e : fs::recursive_directory_iterator(b.dir.path)) {
        if (e.path().filename() == "RUSHPOLL.LCK") continue;
        // Only regular files are read: opening a FIFO that has no writer would block the test
        // itself. The fixed text still records that the path is there.
        all[e.path()] = e.is_regular_file() ? read_file(e.path()) : "(not a file)";
    }
    return all;
}

void make_dir(const Board &b, const char *name) {
    // The file put there by the setup has to go first, as create_directory does not replace it.
    // Removing a name that does not exist is no error, which the set-aside log relies on.
    fs::remove(b.gt(name));
    fs::create_directory(b.gt(name));
}
void make_fifo(const Board &b, const char *name) {
    // mkfifo fails on a name that already exists.
    fs::remove(b.gt(name));
    mkfifo(b.gt(name).c_str(), 0600);
}

struct Case {
    const char *name; // the case's name as ctest shows it
    const char *what;
    // Called once the board is complete. The GTPATH cases spoil nothing on disk and pass an empty
    // function.
    void (*spoil)(const Board &);
    const char *args;
    int status;
    const char *file, *reason;
    // Placed after the board's own variables on the `env` command line, where the later of two
    // settings of GTPATH wins.
    const char *env = "";
};
// GoogleTest finds this by its name and prints the description in place of the raw bytes of the
// struct.
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.what;
}

const Case CASES[] = {
    {"RoutingFileIsADirectory", "a directory in place of the routing file",
     [](const Board &b) { make_dir(b, "ROUTING.BBS"); }, "123/456", 2, "ROUTING.BBS",
     "Is a directory"},
    {"RoutingFileIsAFifo", "a FIFO in place of the routing file",
     [](const Board &b) { make_fifo(b, "ROUTING.BBS"); }, "123/456", 2, "ROUTING.BBS",
     "No such device"},
    {"NetLogIsADirectory", "a directory in place of GTNET.LOG",
     [](const Board &b) { make_dir(b, "GTNET.LOG"); }, "/NC", 2, "GTNET.LOG", "Is a directory"},
    {"NetLogIsAFifo", "a FIFO in place of GTNET.LOG",
     [](const Board &b) { make_fifo(b, "GTNET.LOG"); }, "/NC", 2, "GTNET.LOG", "No such device"},
    {"DayLogIsADirectory", "a directory in place of GTNETDAY.LOG",
     [](const Board &b) { make_dir(b, "GTNETDAY.LOG"); }, "123/456", 2, "GTNETDAY.LOG",
     "Is a directory"},
    {"SetAsideLogUnreadable", "an earlier run's set-aside log that cannot be read",
     [](const Board &b) { make_dir(b, "$$GTND$$.$$$"); }, "123/456", 8, "$$GTND$$.$$$",
     "Is a directory"},
    {"ConfigurationFileIsAFifo", "a FIFO in place of the configuration file",
     [](const Board &b) { make_fifo(b, "KORVALE/RUSHPOLL.CNF"); }, "123/456", 4, "RUSHPOLL.CNF",
     "No such device"},
    {"EmptyGtpath", "an empty GTPATH", [](const Board &) {}, "123/456", 1, "GTPATH",
     "Environment Variable Not Set", "GTPATH= "},
    {"GtpathNamesNoDirectory", "a GTPATH that names no directory", [](const Board &) {}, "123/456",
     4, "Fatal Error Reading Configuration", "GTPATH names /nowhere/NOWHERE/, which does not exist",
     "GTPATH=/nowhere/NOWHERE/ "},
};

class BadInputs : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(BadInputs, EndsWithItsCodeAndNamesTheFileAndTheReason) {
    if (!Board::have_faketime()) SKIP_FOR_WANT_OF_TOOL() << "libfaketime is not installed";
    const Case &c = GetParam();
    Board b;
    set_node(b.cfg[0], 0, "123456", '1');
    b.put("GTNETDAY.LOG", DAY_LOG);
    b.put("GTNET.LOG", dos_text("12-20 09:00   ANSWER 14400\n"));
    b.write_config();
    // Spoiling comes after the last write to the board, or write_config would open the FIFO for
    // writing and wait for a reader. It comes before the snapshot, so that the damage counts as
    // the state to be kept.
    c.spoil(b);
    const auto before = files_of(b);
    // Board::run will not do here, because it writes the configuration again over the spoilt one.
    // Output goes through the pipe and not to a file in the board, as run_split does with standard
    // error, since that file would upset the comparison below.
    std::string out;
    // A FIFO must never hold the program: `timeout` would end it with 124.
    const int status = run_shell("cd " + b.dir.path + " && timeout 30 " + b.env() + c.env +
                                     RP_BINARY " " + c.args + " </dev/null 2>&1",
                                 &out);
    EXPECT_EQ(status, c.status) << out;
    EXPECT_NE(out.find(c.file), std::string::npos) << out;
    EXPECT_NE(out.find(c.reason), std::string::npos) << out;
    EXPECT_EQ(files_of(b), before);
}

INSTANTIATE_TEST_SUITE_P(Spoilt, BadInputs, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // each name once, which is why the description is kept apart from the
                             // name.
                             return std::string(info.param.name);
                         });
