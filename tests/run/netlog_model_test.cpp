// The GTNET.LOG scan against the reader it replaced: character by character
// with sscanf's "%2d-%2d" and "%3s/%3s". Both run over the same files, a
// table of edge lines mixed at random; every tag must come out the same.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "run/netlog.h"
#include "run_board.h"
#include "support/old_text_reader.h"

namespace {

// True when `label` stands at column `offset`, in any case. The length test comes first because `b
// + offset` on a shorter line would point past its terminator; a line that ends inside the label
// simply compares unequal.
bool old_label(const char *b, size_t offset, const char *label) {
    return std::strlen(b) >= offset && strncasecmp(b + offset, label, std::strlen(label)) == 0;
}

// Joins the parts sscanf finds around the slash and clears each tagged entry with those six
// characters. `%3s` skips blanks before a part, but the slash must follow the first part at once:
// "1/2/345" reads as "1/2" and "345" and matches node "1/2345", "123/ 456x" gives 123456, and "123
// /456" fails.
void old_untag(const char *b, size_t offset) {
    if (std::strlen(b) < offset) return;
    char one[10] = {}, two[30] = {};
    if (std::sscanf(b + offset, "%3s/%3s", one, two) != 2) return;
    std::strcat(one, two);
    // "12/345" joins to five characters and stops here; comparing six would take in the
    // terminator.
    if (std::strlen(one) != 6) return;
    for (int k = 0; k < 40; ++k) {
        // Only a tag still set is cleared and counted, so a node named again does not lower
        // TOT_TAG twice. The loop goes on after a match because entries may repeat.
        if (std::memcmp(CONFIG.NODE[k].net, one, 6) != 0 || VARS.USED[k] != 1) continue;
        VARS.USED[k] = 0;
        --TOT_TAG;
    }
}

void old_scan(const std::string &bytes, int month, int day) {
    OldTextReader f{bytes};
    std::string line;
    char b[120];
    auto gets = [&] {
        const bool got = f.gets(&line, 119);
        std::snprintf(b, sizeof b, "%s", line.c_str());
        return got;
    };
    bool today = false;
    while (gets()) {
        int m = 0, d = 0;
        // `%2d` skips blanks and counts a sign in its width: "12- 20" and "12-200" both give 12
        // and 20, "12-+20" gives day 2, and "+12-20" reads 1 and then fails on the 2.
        if (std::sscanf(b, "%2d-%2d", &m, &d) == 2 && m == month && d == day) {
            today = true;
            break;
        }
    }
    if (!today) return;
    // The line that matched the date is itself examined first, as nothing is read between the two
    // loops. The inner read consumes a partner line and the read at the bottom moves past it, so
    // it is not taken for an event.
    while (!f.at_end()) {
        if (old_label(b, 14, "ANSWER")) {
            if (gets() && old_label(b, 16, "ACCEPT ID:")) old_untag(b, 27);
        } else if (old_label(b, 14, "CONNECT")) {
            if (gets() && old_label(b, 16, "HOST ID:")) old_untag(b, 25);
        }
        if (!gets()) break;
    }
}

const char *const NODES[] = {"123456", "200010", "1/2345", "12 345", "300030", "999999"};

void tag_all() {
    reset_globals();
    for (int k = 0; k < 6; ++k) {
        std::memcpy(CONFIG.NODE[k].net, NODES[k], 6);
        VARS.USED[k] = 1;
    }
    TOT_TAG = 6;
}

std::string tags() {
    std::string s;
    for (int k = 0; k < 6; ++k)
        s += VARS.USED[k] ? '1' : '0';
    return s + " " + std::to_string(TOT_TAG);
}

const std::string EDGE_LINES[] = {
    "12-20 09:00   ANSWER 14400",
    "12-20 09:00   answer",
    "12-20 09:00   CONNECT 9600",
    "12-20 09:00   Connect",
    "12-20 09:00   aNsWeR 2400",
    "12-20 09:00   cOnNeCt 9600",
    "12-20 09:00   C0NNECT 9600",
    "12-19 09:00   ANSWER",
    " 12-20 09:00  ANSWER",
    "+12-20 9:00   ANSWER",
    "12-+20 9:00   ANSWER",
    "12- 20 9:00   CONNECT",
    "12 -20 9:00   CONNECT",
    "-12-20",
    "1220-20",
    "12-2",
    "12-200 09:00  ANSWER",
    "\t12-\t20 09:00 ANSWER",
    "12/20 09:00   ANSWER",
    "12-20",
    "12-20 09:00   ANSWE",
    "                ACCEPT ID: 123/456",
    "                ACCEPT ID:123/456",
    "                ACCEPT ID:  200/010",
    "                accept id: 1/2/345",
    "                ACCEPT ID: 12/345",
    "                ACCEPT ID: 123 /456",
    "                ACCEPT ID: 123/ 456x",
    "                ACCEPT ID: 12\t/345",
    "                ACCEPT ID:",
    "                HOST ID: 200/010",
    "                hOsT iD: 300/030",
    "                HOST ID:300/030",
    "                HOST ID: 999/9999",
    "                HOST ID: 99/9999",
    "                HOST ID 123/456",
    "               HOST ID: 123/456",
    "",
    std::string(130, 'x'),
    "12-20 09:00   ANSWER" + std::string(110, ' ') + "ACCEPT ID: 123/456",
};

// A log of random edge lines, after `filler`.
std::string random_log(std::mt19937 &rng, const std::string &filler) {
    const char *const ends[] = {"\r\n", "\r\n", "\n", "\r"};
    std::string log = filler;
    const int lines = 1 + static_cast<int>(rng() % 12);
    for (int i = 0; i < lines; ++i) {
        log += EDGE_LINES[rng() % std::size(EDGE_LINES)];
        if (i + 1 < lines || rng() % 3) log += ends[rng() % std::size(ends)];
    }
    // About one log in ten gets the DOS end-of-file character somewhere after the filler, possibly
    // at the very end.
    if (rng() % 10 == 0)
        log.insert(filler.size() + rng() % (log.size() - filler.size() + 1), "\x1a");
    return log;
}

// The scan's tags and the old scan's for `log`, as "tags count".
void expect_as_old_scan(RunBoard &b, const std::string &log, int round, int *untagged) {
    b.put("GTNET.LOG", log);
    tag_all();
    old_scan(log, 12, 20);
    const std::string expected = tags();
    tag_all();
    VARS.GTP = b.gt;
    read_gtnetlog();
    ASSERT_EQ(tags(), expected) << "round " << round << ":\n"
                                << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
    *untagged += expected != "111111 6";
}

} // namespace

TEST(NetlogModel, TagsAreThoseOfTheOldScan) {
    RunBoard b;
    std::mt19937 rng(2026);
    int untagged = 0;
    for (int round = 0; round < 3000; ++round)
        expect_as_old_scan(b, random_log(rng, ""), round, &untagged);
    // The table reaches both outcomes often.
    EXPECT_GT(untagged, 150);
}

TEST(NetlogModel, TagsAreThoseOfTheOldScanAcrossReadBlocks) {
    // Earlier days' lines up to a few bytes before the end of the first
    // read block (128 kB), so that the block ends at each byte of the
    // lines that follow.
    RunBoard b;
    std::mt19937 rng(1989);
    const std::string day =
        "12-19 09:00   ANSWER\r\n" + std::string(16, ' ') + "ACCEPT ID: 123/456\r\n";
    std::string earlier;
    // A day is 58 bytes, so 2257 of them make 130906, 166 short of the block's 131072. With the
    // dashes and their line end, the random lines start at 131108 for cut 0, at 131072 for cut 36
    // and at 130909 for cut 199.
    while (earlier.size() < (128u << 10) - 200)
        earlier += day;
    int untagged = 0;
    for (int cut = 0; cut < 200; ++cut)
        expect_as_old_scan(b, random_log(rng, earlier + std::string(200 - cut, '-') + "\r\n"), cut,
                           &untagged);
    EXPECT_GT(untagged, 10);
}
