#include "pc/face/key_timing.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The wait for the rest of a started sequence however slowly its bytes come.
constexpr int min_sequence_delay = 1000;

// The front of the input still waits: how long after its last byte it is
// decided, and how.
int front_delay(const KeyTiming &t, const KeyTable &table, KeyWait *wait) {
    const KeyToken tok = key_token(table, t.pending, KeyWait::open);
    *wait = tok.sequence ? KeyWait::all_late : KeyWait::esc_late;
    return tok.sequence ? key_sequence_delay(t.esc_delay_ms) : t.esc_delay_ms;
}

// Decodes the input as `wait` allows, appending the keys to `out`. True when
// a key was appended.
bool decode(KeyTiming &t, const KeyTable &table, KeyWait wait, uint64_t now,
            std::vector<uint16_t> &out) {
    if (t.pending.empty()) {
        t.tail = false;
        return false;
    }
    const size_t before = out.size();
    const size_t size_before = t.pending.size();
    if (t.tail) {
        const KeyToken tok = key_token(table, t.pending, wait);
        if (tok.len == 0) return false;
        t.tail = false;
        // The rest of a key whose ESC came too late and was taken for Esc: it
        // must not be typed as characters. Anything else was typed after Esc.
        const bool rest_of_key = tok.len > 2 && tok.code != 0 && (tok.code & 0xFF) == 0;
        t.pending.erase(0, rest_of_key ? tok.len : 1);
    }
    if (t.esc_alone) {
        t.esc_alone = false;
        out.push_back(0x011B);
        t.pending.erase(0, 1);
    }
    const size_t first = out.size();
    const size_t used = key_decode(table, t.pending, wait, out);
    const bool lone_esc = wait != KeyWait::open && used > 0 && used == t.pending.size() &&
                          t.pending[used - 1] == '\033' && out.size() > first &&
                          out.back() == 0x011B;
    t.pending.erase(0, used);
    if (lone_esc) {
        t.esc_taken = true;
        t.esc_taken_at = now;
    }
    t.decoded += size_before - t.pending.size();
    return out.size() > before;
}

} // namespace

int key_sequence_delay(int esc_delay_ms) {
    return std::max(min_sequence_delay, 2 * esc_delay_ms);
}

int key_esc_delay_of(const char *text) {
    if (text == nullptr || *text == 0) return key_default_esc_delay;
    char *end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (*end != 0 || v < 0) return key_default_esc_delay;
    return v > key_max_esc_delay ? key_max_esc_delay : static_cast<int>(v);
}

void key_timing_take(KeyTiming &t, std::string_view bytes, uint64_t now) {
    if (bytes.empty()) return;
    // An ESC read on its own, then another: a terminal sends the ESC ESC of
    // Meta with a key in one piece, so the first is the Esc key (Esc, then an
    // arrow pressed quickly).
    t.esc_alone = t.esc_alone || (t.pending == "\033" && !t.tail && bytes[0] == '\033');
    if (t.pending.empty()) {
        const bool sequence = bytes[0] == '[' || bytes[0] == 'O';
        t.tail = t.esc_taken &&
                 ((sequence && now <= t.esc_taken_at + static_cast<uint64_t>(t.esc_delay_ms)) ||
                  // At an end, whatever follows a lone Esc within the
                  // sequence delay is the rest of its key, to be read whole.
                  (t.draining && now <= t.pending_at + static_cast<uint64_t>(
                                                           key_sequence_delay(t.esc_delay_ms))));
        if (t.tail) t.pending.push_back('\033');
        t.esc_taken = false;
    }
    t.pending.append(bytes);
    t.pending_at = now;
}

bool key_timing_keys(KeyTiming &t, const KeyTable &table, uint64_t now,
                     std::vector<uint16_t> &out) {
    bool any = false;
    for (;;) {
        any = decode(t, table, KeyWait::open, now, out) || any;
        if (t.pending.empty()) break;
        // A key in progress is decided by the time since its last byte,
        // whenever the caller looks.
        KeyWait late = KeyWait::open;
        const uint64_t due = t.pending_at + static_cast<uint64_t>(front_delay(t, table, &late));
        if (now < due) break;
        const uint64_t decoded = t.decoded;
        any = decode(t, table, late, now, out) || any;
        if (t.decoded == decoded) break;
    }
    return any;
}

long key_timing_due(const KeyTiming &t, const KeyTable &table, uint64_t now) {
    if (t.pending.empty()) return -1;
    KeyWait late = KeyWait::open;
    const uint64_t due = t.pending_at + static_cast<uint64_t>(front_delay(t, table, &late));
    return now >= due ? 0 : static_cast<long>(due - now);
}

void key_timing_drop_pending(KeyTiming &t) {
    t.pending.clear();
    t.tail = false;
    t.esc_alone = false;
}

void key_drain_begin(KeyTiming &t, uint64_t now) {
    t.draining = true;
    t.drain_from = now;
    t.drain_capped = false;
}

long key_drain_wait(KeyTiming &t, const KeyTable &table, uint64_t now) {
    const uint64_t bound = t.drain_from + key_drain_bound_ms;
    if (!t.drain_capped && now >= bound) {
        t.drain_capped = true;
        t.decoded_at_cap = t.decoded;
    }
    std::vector<uint16_t> thrown;
    key_timing_keys(t, table, now, thrown);
    long wait = 0;
    if (t.drain_capped) {
        // Past the bound, only the key in progress is read to its end.
        if (!t.pending.empty() && t.decoded == t.decoded_at_cap)
            wait = key_timing_due(t, table, now);
    } else if (!t.pending.empty()) {
        wait = std::min(key_timing_due(t, table, now), static_cast<long>(bound - now));
    } else {
        // After a lone Esc the rest of its key may still be on the way.
        const int quiet = t.esc_taken ? key_sequence_delay(t.esc_delay_ms) : key_quiet_ms;
        const uint64_t until =
            std::min(bound, std::max(t.drain_from + key_quiet_ms,
                                     t.pending_at + static_cast<uint64_t>(quiet)));
        wait = now >= until ? 0 : static_cast<long>(until - now);
    }
    if (wait > 0) return wait;
    const int delay = t.esc_delay_ms;
    t = KeyTiming{};
    t.esc_delay_ms = delay;
    return 0;
}
