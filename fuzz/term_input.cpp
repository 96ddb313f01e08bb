// Terminal input decoding: any bytes, split anywhere between reads, give BIOS
// key codes only, every byte is used up once the ESC delay has run out, and
// the same keys come out however the bytes were split.
#include "pc/face/term_keys.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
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
    return 0;
}
