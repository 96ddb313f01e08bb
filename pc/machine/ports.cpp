// I/O ports of the stand-in machine: the CRT controllers, status and mode
// control ports of the display adapters, and channel 0 of the interval timer.
#include "pc/machine/clock.h"
#include "pc/machine/machine.h"

namespace {

constexpr uint64_t PIT_HZ = 1193182;

// Counts of channel 0 follow the monotonic clock from the moment its
// divisor was loaded.
uint16_t timer_count() {
    const PcTimer &t = pc_machine.timer;
    uint64_t now = pc_monotonic_ms();
    uint64_t elapsed = now > t.start_ms ? (now - t.start_ms) * PIT_HZ / 1000 : 0;
    uint64_t d = t.divisor;
    if (t.mode == 3) {
        uint64_t half = d / 2 > 0 ? d / 2 : 1;
        return static_cast<uint16_t>(d - 2 - 2 * (elapsed % half));
    }
    return static_cast<uint16_t>(d - 1 - elapsed % d);
}

void timer_command(uint8_t v) {
    if ((v >> 6) != 0) return; // channels 1 and 2 are not modelled
    PcTimer &t = pc_machine.timer;
    if ((v & 0x30) == 0) { // latch the count
        if (!t.latched) {
            t.latched = true;
            t.latch_value = timer_count();
            t.read_high_next = false;
        }
        return;
    }
    t.command = v;
    t.access = (v >> 4) & 3;
    t.mode = (v >> 1) & 7;
    if (t.mode > 5) t.mode -= 4;
    t.write_high_next = false;
    t.read_high_next = false;
    t.latched = false;
}

void timer_load(uint32_t divisor) {
    PcTimer &t = pc_machine.timer;
    t.divisor = divisor == 0 ? 65536 : divisor;
    t.start_ms = pc_monotonic_ms();
}

void timer_write(uint8_t v) {
    PcTimer &t = pc_machine.timer;
    switch (t.access) {
    case 1: timer_load(v); break;
    case 2: timer_load(static_cast<uint32_t>(v) << 8); break;
    default:
        if (!t.write_high_next) {
            t.write_low = v;
            t.write_high_next = true;
        } else {
            t.write_high_next = false;
            timer_load(t.write_low | (static_cast<uint32_t>(v) << 8));
        }
    }
}

uint8_t timer_read() {
    PcTimer &t = pc_machine.timer;
    uint16_t count = t.latched ? t.latch_value : timer_count();
    switch (t.access) {
    case 1: t.latched = false; return static_cast<uint8_t>(count);
    case 2: t.latched = false; return static_cast<uint8_t>(count >> 8);
    default:
        if (!t.read_high_next) {
            t.read_high_next = true;
            return static_cast<uint8_t>(count);
        }
        t.read_high_next = false;
        t.latched = false;
        return static_cast<uint8_t>(count >> 8);
    }
}

// Registers a CRT controller lets the program read back: all on a VGA, the
// start address, cursor location and light pen on an EGA, cursor location
// and light pen on a 6845.
bool crtc_readable(int index) {
    if (pc_is_vga()) return index <= 0x18;
    if (pc_is_ega_class()) return index >= 0x0C && index <= 0x11;
    return index >= 0x0E && index <= 0x11;
}

uint8_t crtc_read(const PcCrtc &c) {
    int i = c.index & 0x1F;
    return crtc_readable(i) ? c.reg[i] : 0x00;
}

// The status ports change on every read, so that a loop waiting for a
// retrace, or for its end, always finishes within a few reads. Bit 7 of
// 3BAh is the Hercules card's vertical retrace; on a plain monochrome card
// it never changes.
uint8_t mono_status() {
    uint32_t n = pc_machine.mono_status_reads++;
    auto v = static_cast<uint8_t>((n & 1) | (((n >> 1) & 1) << 3));
    switch (pc_machine.adapter) {
    case PcAdapter::mda: return static_cast<uint8_t>(v | 0xF0);
    case PcAdapter::hercules: {
        int period = pc_machine.herc_period;
        uint8_t retrace = period > 0 && ((n / static_cast<uint32_t>(period)) & 1) ? 0x80 : 0;
        return static_cast<uint8_t>(v | 0x70 | retrace);
    }
    default: return v;
    }
}

uint8_t color_status() {
    uint32_t n = pc_machine.color_status_reads++;
    return static_cast<uint8_t>((n & 1) | (((n >> 2) & 1) << 3));
}

} // namespace

void pc_ports_power_on() {
    PcTimer &t = pc_machine.timer;
    t = PcTimer{};
    timer_command(0x36); // the BIOS's square wave, divisor 65536
    timer_load(0);
    pc_machine.latch[0x43] = 0x36;
}

uint8_t inportb(unsigned port) {
    pc_ensure_machine();
    uint8_t v = 0xFF;
    switch (port) {
    case 0x40:
        pc_bda_refresh();
        v = timer_read();
        break;
    case 0x3B4:
        if (pc_has_mono_crtc() && pc_is_ega_class()) v = pc_machine.mono_crtc.index;
        break;
    case 0x3B5:
        if (pc_has_mono_crtc()) v = crtc_read(pc_machine.mono_crtc);
        break;
    case 0x3BA:
        if (pc_has_mono_crtc()) v = mono_status();
        break;
    case 0x3D4:
        if (pc_has_color_crtc() && pc_is_ega_class()) v = pc_machine.color_crtc.index;
        break;
    case 0x3D5:
        if (pc_has_color_crtc()) v = crtc_read(pc_machine.color_crtc);
        break;
    case 0x3DA: v = color_status(); break; // on every card, see color_status
    case 0x61: v = pc_machine.latch[0x61]; break;
    default: break;
    }
    return v;
}

void outportb(unsigned port, uint8_t value) {
    pc_ensure_machine();
    if (port < 0x400) {
        pc_machine.latch[port] = value;
        ++pc_machine.writes[port];
    }
    switch (port) {
    case 0x40: timer_write(value); break;
    case 0x43: timer_command(value); break;
    case 0x3B4:
        if (pc_has_mono_crtc()) pc_machine.mono_crtc.index = value;
        break;
    case 0x3B5:
        if (pc_has_mono_crtc()) pc_machine.mono_crtc.reg[pc_machine.mono_crtc.index & 0x1F] = value;
        break;
    case 0x3D4:
        if (pc_has_color_crtc()) pc_machine.color_crtc.index = value;
        break;
    case 0x3D5:
        if (pc_has_color_crtc())
            pc_machine.color_crtc.reg[pc_machine.color_crtc.index & 0x1F] = value;
        break;
    default: break; // 3B8h, 3D8h and the rest: the latch is all there is
    }
}

void disable() {}
void enable() {}
