// Terminal input decoding: any bytes, split anywhere between reads, give BIOS
// key codes only, every byte is used up once the ESC delay has run out, and
// the same keys come out however the bytes were split. Through the key
// timing, read in pieces at times the bytes themselves give, the same holds,
// and the drain at an end is over within its bound.
#include "pc/face/key_timing.h"
#include "pc/face/term_keys.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<uint16_t> decode(const KeyTable &t, const std::string &in, size_t split) {
    std::vector<uint16_t> out;
    std::string pending = in.substr(0, split);
    pending.erase(0, key_decode(t, pending, KeyWait::open, out));
    pending += in.substr(split);
    pending.erase(0, key_decode(t, pending, KeyWait::open, out));
    pending.erase(0, key_decode(t, pending, KeyWait::esc_late, out));
    if (key_decode(t, pending, KeyWait::all_late, out) != pending.size()) std::abort();
    for (uint16_t c : out)
        if (c == 0) std::abort();
    return out;
}

// Piece lengths and the gaps before them come from the bytes.
struct Piece {
    size_t at, len;
    uint64_t gap;
};
std::vector<Piece> pieces_of(const std::string &in) {
    std::vector<Piece> p;
    for (size_t i = 0; i < in.size();) {
        const uint8_t b = static_cast<uint8_t>(in[i]);
        const size_t n = std::min<size_t>(1 + b % 5, in.size() - i);
        p.push_back({i, n, (b * 37u) % 1500u});
        i += n;
    }
    return p;
}

void timed(const KeyTable &t, const std::string &in, int esc_delay) {
    KeyTiming kt;
    kt.esc_delay_ms = esc_delay;
    std::vector<uint16_t> out;
    uint64_t now = 1;
    const std::vector<Piece> pieces = pieces_of(in);
    for (const Piece &p : pieces) {
        now += p.gap;
        key_timing_keys(kt, t, now, out);
        key_timing_take(kt, std::string_view(in).substr(p.at, p.len), now);
        key_timing_keys(kt, t, now, out);
        const long due = key_timing_due(kt, t, now);
        if (due == 0 || due > key_sequence_delay(esc_delay)) std::abort();
    }
    now += static_cast<uint64_t>(key_sequence_delay(esc_delay));
    key_timing_keys(kt, t, now, out);
    if (!kt.pending.empty() || key_timing_due(kt, t, now) != -1) std::abort();
    for (uint16_t c : out)
        if (c == 0) std::abort();
    // The same bytes again, arriving while the drain at an end runs: it is
    // over within its bound and the one key it may then read to its end.
    key_drain_begin(kt, now);
    const uint64_t limit = now + key_drain_bound_ms + 40u * key_sequence_delay(esc_delay);
    size_t i = 0;
    uint64_t next_at = now + (pieces.empty() ? 0 : pieces[0].gap);
    for (;;) {
        const long wait = key_drain_wait(kt, t, now);
        if (wait < 0) std::abort();
        if (wait == 0) break;
        if (i < pieces.size() && next_at <= now + static_cast<uint64_t>(wait)) {
            now = std::max(now, next_at);
            key_timing_take(kt, std::string_view(in).substr(pieces[i].at, pieces[i].len), now);
            if (++i < pieces.size()) next_at = now + pieces[i].gap;
        } else {
            now += static_cast<uint64_t>(wait);
        }
        if (now > limit) std::abort();
    }
    if (!kt.pending.empty() || kt.draining) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    KeyTable t;
    t.seqs = {{"\033\t", 0x0F00}, {"\033[[A", 0x3B00}, {"\033OP", 0x3B00}};
    t.putty = data[0] & 1;
    t.app_cursor = data[0] & 2;
    t.charset = static_cast<KeyCharset>((data[0] >> 2) % 3);
    static const int alts[] = {0x1F00, 0x2D00, 0x7800, 0x8000, 0};
    if (data[0] & 16) t.meta_alt = key_meta_alt_of(alts);
    const std::string in(reinterpret_cast<const char *>(data + 1), size - 1);
    const std::vector<uint16_t> whole = decode(t, in, in.size());
    // Splitting outside a sequence changes nothing: split before an ESC.
    for (size_t i = 0; i < in.size(); ++i)
        if (in[i] == '\033' && decode(t, in, i) != whole) std::abort();
    static const int delays[] = {0, 100, 250, 5000};
    timed(t, in, delays[(data[0] >> 5) % 4]);
    return 0;
}
