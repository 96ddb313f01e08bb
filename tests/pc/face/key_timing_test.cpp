// Key timing in virtual time: bytes arrive at given milliseconds, and the
// keys come out when the ESC delay or the sequence delay decides them; the
// drain at an end reads until the line is quiet.
#include "pc/face/key_timing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Arrival {
    uint64_t at;
    std::string bytes;
};

// A key and when it was decided.
using Timed = std::pair<uint64_t, uint16_t>;

// The face's loop in virtual time: it sleeps until the next byte or until the
// key in progress is due, reads what has come and asks for the keys.
std::vector<Timed> keys_of(const KeyTable &table, int esc_delay, const std::vector<Arrival> &in) {
    KeyTiming t;
    t.esc_delay_ms = esc_delay;
    std::vector<Timed> keys;
    uint64_t now = 0;
    size_t i = 0;
    for (;;) {
        uint64_t next = i < in.size() ? in[i].at : UINT64_MAX;
        const long due = key_timing_due(t, table, now);
        if (due >= 0) next = std::min(next, now + static_cast<uint64_t>(due));
        if (next == UINT64_MAX) break;
        now = std::max(now, next);
        for (; i < in.size() && in[i].at <= now; ++i)
            key_timing_take(t, in[i].bytes, in[i].at);
        std::vector<uint16_t> out;
        key_timing_keys(t, table, now, out);
        for (uint16_t k : out)
            keys.emplace_back(now, k);
    }
    EXPECT_TRUE(t.pending.empty()) << "bytes never decided";
    return keys;
}

// The bytes of `key` with `gap` ms between each, the first at `from`.
std::vector<Arrival> slowly(const std::string &key, uint64_t gap, uint64_t from = 0) {
    std::vector<Arrival> in;
    for (size_t i = 0; i < key.size(); ++i)
        in.push_back({from + i * gap, key.substr(i, 1)});
    return in;
}

constexpr uint16_t esc = 0x011B, alt_s = 0x1F00, f1 = 0x3B00, pgdn = 0x5100;

// Every ESC delay a user may set, with gaps just below, at and just past it.
TEST(KeyTiming, SplitKeysAtEveryGapAroundTheEscDelay) {
    const KeyTable table;
    for (const int d : {0, 1, 100, 250, 1000, 5000}) {
        const uint64_t D = static_cast<uint64_t>(d);
        for (const uint64_t g : {D == 0 ? 0 : D - 1, D, D + 1, 2 * D, 2 * D + 1}) {
            SCOPED_TRACE("ESCDELAY " + std::to_string(d) + ", gap " + std::to_string(g));
            // Esc and then a letter: Alt with it within the delay, else the
            // Esc key at the delay and the letter when it comes.
            const std::vector<Timed> alt_keys =
                g <= D ? std::vector<Timed>{{g, alt_s}} : std::vector<Timed>{{D, esc}, {g, 0x1F73}};
            EXPECT_EQ(keys_of(table, d, slowly("\033s", g)), alt_keys);
            // PgDn: one key within the delay. Past it, the ESC is Esc; the
            // rest of the sequence that begins within a second delay after
            // that is not typed, later it is.
            std::vector<Timed> pgdn_keys = {{3 * g, pgdn}};
            if (g > D) pgdn_keys = {{D, esc}};
            if (g > 2 * D) pgdn_keys = {{D, esc}, {g, 0x1A5B}, {2 * g, 0x0736}, {3 * g, 0x297E}};
            EXPECT_EQ(keys_of(table, d, slowly("\033[6~", g)), pgdn_keys);
        }
    }
}

// Once the second byte has come, the rest may take the sequence delay
// (a second, or twice a longer ESC delay) after each byte.
TEST(KeyTiming, RestOfASequenceWithinTheSequenceDelay) {
    const KeyTable table;
    for (const int d : {0, 250, 500, 1000}) {
        const uint64_t S = static_cast<uint64_t>(key_sequence_delay(d));
        EXPECT_EQ(S, static_cast<uint64_t>(std::max(1000, 2 * d)));
        for (const uint64_t g : {S - 1, S, S + 1}) {
            SCOPED_TRACE("ESCDELAY " + std::to_string(d) + ", gap " + std::to_string(g));
            const std::vector<Arrival> in = {{0, "\033["}, {g, "6"}, {2 * g, "~"}};
            // Past it, given up: Alt-[ at the delay, then two characters.
            const std::vector<Timed> keys =
                g <= S ? std::vector<Timed>{{2 * g, pgdn}}
                       : std::vector<Timed>{{S, 0x1A00}, {g, 0x0736}, {2 * g, 0x297E}};
            EXPECT_EQ(keys_of(table, d, in), keys);
        }
        // F1 with its ESC in time and the rest a whole sequence delay later.
        EXPECT_EQ(keys_of(table, d, {{0, "\033"}, {static_cast<uint64_t>(d), "O"}, {d + S, "P"}}),
                  (std::vector<Timed>{{d + S, f1}}));
    }
}

TEST(KeyTiming, LoneEscTwoKeysInOneReadAndEighthBitAlt) {
    KeyTable table;
    static const int bound[] = {0x1F00, 0};
    table.meta_alt = key_meta_alt_of(bound);
    struct Case {
        const char *what;
        std::vector<Arrival> in;
        std::vector<Timed> keys;
    };
    const std::vector<Case> cases = {
        {"a lone ESC at the delay", {{40, "\033"}}, {{290, esc}}},
        {"two lone ESCs", {{0, "\033"}, {600, "\033"}}, {{250, esc}, {850, esc}}},
        {"two keys in one read", {{0, "x\033[1;5D"}}, {{0, 0x2D78}, {0, 0x7300}}},
        {"a key and the start of the next",
         {{0, "x\033["}, {30, "A"}},
         {{0, 0x2D78}, {30, 0x4800}}},
        {"Meta sends Escape with an arrow", {{0, "\033\033[A"}}, {{0, 0x9800}}},
        {"Esc read alone, then an arrow", {{0, "\033"}, {60, "\033[A"}}, {{60, esc}, {60, 0x4800}}},
        {"Esc and a key in one read", {{0, "\033x"}}, {{0, 0x2D00}}},
        {"UTF-8 Meta character", {{0, "\xc3\xb3"}}, {{0, alt_s}}},
        {"its bytes split within the delay", {{0, "\xc3"}, {1000, "\xb3"}}, {{1000, alt_s}}},
        {"split past it: both dropped", {{0, "\xc3"}, {1001, "\xb3"}}, {}},
        {"a character not bound is typed", {{0, "\xc3\xa9"}}, {{0, 0x0082}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keys_of(table, 250, c.in), c.keys);
    }
    table.charset = KeyCharset::latin1;
    EXPECT_EQ(keys_of(table, 250, {{0, "\xf3\xe9"}}),
              (std::vector<Timed>{{0, alt_s}, {0, 0x0082}}));
}

// A key test looks whenever the program likes: too early, nothing is
// decided and it says how long is left; any time later, the key is there.
TEST(KeyTiming, AKeyInProgressIsDecidedWhenTheCallerLooks) {
    const KeyTable table;
    KeyTiming t;
    std::vector<uint16_t> out;
    EXPECT_EQ(key_timing_due(t, table, 0), -1) << "nothing waits";
    key_timing_take(t, "\033", 1000);
    EXPECT_FALSE(key_timing_keys(t, table, 1000, out));
    EXPECT_EQ(key_timing_due(t, table, 1000), 250);
    EXPECT_FALSE(key_timing_keys(t, table, 1249, out));
    EXPECT_EQ(key_timing_due(t, table, 1249), 1);
    EXPECT_TRUE(key_timing_keys(t, table, 90000, out));
    EXPECT_EQ(out, std::vector<uint16_t>{esc});
    EXPECT_EQ(key_timing_due(t, table, 90000), -1);
    // A started sequence waits the sequence delay from its last byte.
    out.clear();
    key_timing_take(t, "\033[1;", 100000);
    EXPECT_EQ(key_timing_due(t, table, 100000), 1000);
    key_timing_take(t, "5", 100999);
    EXPECT_FALSE(key_timing_keys(t, table, 101500, out));
    EXPECT_EQ(key_timing_due(t, table, 101500), 499);
    key_timing_take(t, "C", 101998);
    EXPECT_TRUE(key_timing_keys(t, table, 101998, out));
    EXPECT_EQ(out, std::vector<uint16_t>{0x7400});
}

TEST(KeyTiming, EscDelayFromTheEnvironment) {
    const std::vector<std::pair<const char *, int>> cases = {
        {nullptr, 250}, {"", 250},   {"0", 0},     {"100", 100}, {"5000", 5000},
        {"5001", 5000}, {"-1", 250}, {"12x", 250}, {"x", 250},
    };
    for (const auto &[text, ms] : cases)
        EXPECT_EQ(key_esc_delay_of(text), ms) << (text ? text : "unset");
}

// The drain at an end, in virtual time. Before it the program read `before`
// (keys taken as they came); the drain begins at `begin` and reads what
// arrives; returns when it is over and how many arrivals it left unread.
struct Drained {
    uint64_t over;
    size_t left;
    bool operator==(const Drained &) const = default;
};
void PrintTo(const Drained &d, std::ostream *os) {
    *os << "over at " << d.over << ", " << d.left << " left unread";
}

Drained drain(int esc_delay, const std::vector<Arrival> &before, uint64_t begin,
              const std::vector<Arrival> &during) {
    const KeyTable table;
    KeyTiming t;
    t.esc_delay_ms = esc_delay;
    std::vector<uint16_t> keys;
    for (const Arrival &a : before) {
        key_timing_take(t, a.bytes, a.at);
        key_timing_keys(t, table, a.at, keys);
    }
    key_timing_keys(t, table, begin, keys);
    key_drain_begin(t, begin);
    uint64_t now = begin;
    size_t i = 0;
    for (;;) {
        const long wait = key_drain_wait(t, table, now);
        if (wait == 0) break;
        EXPECT_GT(wait, 0);
        const uint64_t next = now + static_cast<uint64_t>(wait);
        if (i < during.size() && during[i].at <= next) {
            now = std::max(now, during[i].at);
            key_timing_take(t, during[i].bytes, now);
            ++i;
        } else {
            now = next;
        }
    }
    EXPECT_TRUE(t.pending.empty() && !t.draining && !t.esc_taken) << "state kept";
    return {now, during.size() - i};
}

TEST(KeyTiming, DrainReadsTheRestOfASlowKeyAfterALoneEsc) {
    struct Case {
        const char *what;
        int esc_delay;
        uint64_t gap;
        const char *rest;
        Drained drained;
    };
    // The ESC comes at 0 and is taken for Esc at the ESC delay, which ends
    // the program; the rest of the key follows `gap` apart, from the ESC on.
    const std::vector<Case> cases = {
        {"PgDn, ESCDELAY 100", 100, 300, "[6~", {920, 0}},
        {"F1, ESCDELAY 100", 100, 300, "OP", {620, 0}},
        {"Alt-S, ESCDELAY 100", 100, 300, "s", {320, 0}},
        {"F1, default delay", 250, 600, "OP", {1220, 0}},
        {"PgDn, default delay", 250, 600, "[6~", {1820, 0}},
        {"PgDn a second apart", 250, 1000, "[6~", {3000, 0}},
        {"Ctrl-Left a second apart", 250, 1000, "[1;5D", {5000, 0}},
        {"Alt-S, ESCDELAY 0", 0, 1000, "s", {1020, 0}},
        {"PgDn, ESCDELAY 0", 0, 1000, "[6~", {3000, 0}},
        {"PgDn, ESCDELAY 1000", 1000, 1999, "[6~", {3 * 1999, 0}},
        // Slower than a second: quiet for the sequence delay, the drain ends.
        {"a gap past the sequence delay", 100, 1001, "[6~", {1000, 3}},
        {"ESCDELAY 600: twice the delay", 600, 1001, "s", {1001 + 20, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t d = static_cast<uint64_t>(c.esc_delay);
        std::vector<Arrival> rest = slowly(c.rest, c.gap, c.gap);
        EXPECT_EQ(drain(c.esc_delay, {{0, "\033"}}, d, rest), c.drained);
    }
    // The largest delay: the Esc is taken after five seconds, its rest comes
    // later still. The drain waits two seconds for it, and reads a key in
    // progress then to its end.
    EXPECT_EQ(drain(5000, {{0, "\033"}}, 5000, slowly("[6~", 900, 5900)), (Drained{7700, 0}));
    EXPECT_EQ(drain(5000, {{0, "\033"}}, 5000, {}), (Drained{7000, 0}));
    // An Esc taken long before the end: nothing of its key is on the way.
    EXPECT_EQ(drain(250, {{0, "\033"}}, 5000, {{5010, "x"}}), (Drained{5030, 0}));
}

TEST(KeyTiming, DrainEndsSoonWithoutALoneEscAndIsBounded) {
    // Keys without end, and sequences without end, each given up when it
    // has grown too long.
    std::vector<Arrival> endless_keys, endless_sequence;
    const std::string sequence = "\033[" + std::string(30, '1');
    for (uint64_t j = 0; j < 2000; ++j) {
        endless_keys.push_back({100 + 10 * j, "a"});
        endless_sequence.push_back({100 + 10 * j, sequence.substr(j % sequence.size(), 1)});
    }
    struct Case {
        const char *what;
        std::vector<Arrival> before;
        std::vector<Arrival> during;
        Drained drained;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, {}, {120, 0}},
        {"Alt-X ended it", {{0, "\033x"}}, {}, {120, 0}},
        {"keys typed ahead", {}, {{105, "ab"}, {120, "c"}}, {140, 0}},
        {"a key in progress", {{0, "\033["}}, {{900, "6~"}}, {920, 0}},
        {"a key in progress given up", {{0, "\033["}}, {}, {1000, 0}},
        {"an Esc typed ahead, its rest later", {}, {{110, "\033"}, {900, "OP"}}, {920, 0}},
        {"an ESC not yet decided", {{0, "\033"}}, {{2000, "x"}}, {1000, 1}},
        {"an endless stream of keys", {}, endless_keys, {2100, endless_keys.size() - 201}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(drain(250, c.before, 100, c.during), c.drained);
    }
    // An endless sequence: the key in progress at the bound is given up when
    // it grows too long, and the drain ends there.
    const Drained d = drain(250, {}, 100, endless_sequence);
    EXPECT_GT(d.over, 2100u);
    EXPECT_LT(d.over, 2500u);
    EXPECT_GT(d.left, 0u);
}

} // namespace
