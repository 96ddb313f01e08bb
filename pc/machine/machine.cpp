// The machine as a whole: choosing the adapter, power-on, the interrupt
// entry points, the clock-driven BIOS data and the views for the faces.
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "pc/machine/clock.h"
#include "pc/machine/machine.h"

PcMachine pc_machine;

bool pc_adapter_from_name(const char *name, PcAdapter *out) {
    static const struct {
        const char *name;
        PcAdapter adapter;
    } names[] = {{"vga", PcAdapter::vga},           {"ega", PcAdapter::ega},
                 {"ega-mono", PcAdapter::ega_mono}, {"cga", PcAdapter::cga},
                 {"mda", PcAdapter::mda},           {"hercules", PcAdapter::hercules}};
    if (name == nullptr) return false;
    for (const auto &n : names) {
        if (std::strcmp(n.name, name) == 0) {
            *out = n.adapter;
            return true;
        }
    }
    return false;
}

// RUSHPOLL_ADAPTER; an unknown name there is ignored. (NO_COLOR is the
// terminal face's: the screens are drawn in colour and shown without.)
static PcAdapter adapter_from_environment() {
    PcAdapter a;
    if (pc_adapter_from_name(std::getenv("RUSHPOLL_ADAPTER"), &a)) return a;
    return PcAdapter::vga;
}

void pc_machine_init() {
    // A closed standard output or error (a pipe whose reader went away)
    // never ends a run; writes to it fail quietly.
    std::signal(SIGPIPE, SIG_IGN);
    pc_machine_init(adapter_from_environment());
}

void pc_machine_init(PcAdapter adapter) {
    pc_machine = PcMachine{};
    pc_machine.adapter = adapter;
    pc_machine.ready = true;
    // Low memory (vectors, BIOS data area), video memory and the ROM area.
    // At the first power-on they are still the zeros the loader gave them:
    // not writing them keeps the pages no one uses out of memory.
    static bool fresh = true;
    if (!fresh) {
        std::memset(pc_mem, 0, 0x600);
        std::memset(&pc_mem[0xA0000], 0, 0x20000);
        std::memset(&pc_mem[0xF0000], 0, 0x10000);
    }
    fresh = false;
    pc_ports_power_on();
    pc_keyboard_power_on();
    pc_video_power_on();
    pc_bda_refresh();
}

void pc_ensure_machine() {
    if (!pc_machine.ready) pc_machine_init();
}

PcAdapter pc_adapter() {
    pc_ensure_machine();
    return pc_machine.adapter;
}

bool pc_is_vga() {
    return pc_machine.adapter == PcAdapter::vga;
}
bool pc_is_ega_class() {
    return pc_machine.adapter == PcAdapter::vga || pc_machine.adapter == PcAdapter::ega ||
           pc_machine.adapter == PcAdapter::ega_mono;
}
bool pc_mono_adapter() {
    return pc_machine.adapter == PcAdapter::mda || pc_machine.adapter == PcAdapter::hercules;
}
bool pc_has_mono_crtc() {
    return pc_mono_adapter() || pc_machine.adapter == PcAdapter::ega_mono;
}
bool pc_has_color_crtc() {
    return !pc_has_mono_crtc();
}

int int86(int intno, REGS *in, REGS *out) {
    SREGS s{};
    return int86x(intno, in, out, &s);
}

int int86x(int intno, REGS *in, REGS *out, SREGS *seg) {
    pc_ensure_machine();
    REGS r = *in;
    SREGS s = *seg;
    r.x.cflag = 0;
    switch (intno) {
    case 0x10: pc_video_int(r, s); break;
    case 0x16: pc_keyboard_int(r); break;
    default: break; // nothing else is installed
    }
    pc_bda_refresh();
    *out = r;
    *seg = s;
    return r.x.ax;
}

void pc_bda_refresh() {
    pc_ensure_machine();
    PcDateTime t = pc_now();
    // 1193180 / 65536 ticks per second since midnight.
    uint64_t cs = static_cast<uint64_t>(((t.hour * 60 + t.minute) * 60 + t.second)) * 100 +
                  static_cast<uint64_t>(t.hundredths);
    auto ticks = static_cast<uint32_t>(cs * 1193180ull / (65536ull * 100ull));
    if (ticks < pc_machine.last_ticks) pokeb(BDA_SEG, BDA_MIDNIGHT, 1);
    pc_machine.last_ticks = ticks;
    pokew(BDA_SEG, BDA_TICKS, static_cast<uint16_t>(ticks));
    pokew(BDA_SEG, BDA_TICKS + 2, static_cast<uint16_t>(ticks >> 16));
}

PcDisplay pc_display() {
    pc_ensure_machine();
    PcDisplay d{};
    int mode = peekb(BDA_SEG, BDA_VIDEO_MODE) & 0x7F;
    PcModeInfo m = pc_mode_info(mode);
    d.text = m.text;
    d.mono = pc_has_mono_crtc() || mode == 7 || mode == 0x0F;
    d.cols = peekw(BDA_SEG, BDA_COLUMNS);
    if (d.cols <= 0 || d.cols > 132) d.cols = m.cols;
    d.rows = pc_is_ega_class() ? peekb(BDA_SEG, BDA_ROWS) + 1 : 25;
    if (d.rows > 60) d.rows = m.rows;
    // The page the CRT controller shows, kept inside the adapter's memory.
    uint32_t offset = peekw(BDA_SEG, BDA_PAGE_START);
    uint32_t span = static_cast<uint32_t>(d.cols * d.rows * 2);
    if (offset + span > 0x8000) offset = 0;
    d.cells = MK_FP(m.segment, static_cast<uint16_t>(offset));
    d.char_height = pc_is_ega_class() ? peekb(BDA_SEG, BDA_CHAR_HEIGHT) : m.char_height;
    if (d.char_height <= 0 || d.char_height > 32) d.char_height = m.char_height;
    // Blanking as each card does it.
    switch (pc_machine.adapter) {
    case PcAdapter::cga: d.blanked = (pc_machine.latch[0x3D8] & 0x08) == 0; break;
    case PcAdapter::mda:
    case PcAdapter::hercules: d.blanked = (pc_machine.latch[0x3B8] & 0x08) == 0; break;
    default: {
        bool black = true;
        for (int i = 0; i < 16; ++i)
            black = black && pc_machine.palette[i] == 0;
        d.blanked = black || (pc_is_vga() && !pc_machine.refresh);
    }
    }
    if (pc_machine.adapter == PcAdapter::cga)
        d.blink = (pc_machine.latch[0x3D8] & 0x20) != 0;
    else if (pc_mono_adapter())
        d.blink = (pc_machine.latch[0x3B8] & 0x20) != 0;
    else
        d.blink = (peekb(BDA_SEG, BDA_MODE_CONTROL) & 0x20) != 0;
    int page = peekb(BDA_SEG, BDA_ACTIVE_PAGE) & 7;
    uint16_t pos = peekw(BDA_SEG, BDA_CURSOR_POS + 2 * page);
    d.cursor_col = pos & 0xFF;
    d.cursor_row = pos >> 8;
    const PcCrtc *c = pc_active_crtc();
    d.cursor_start = c->reg[0x0A] & 0x1F;
    d.cursor_end = c->reg[0x0B] & 0x1F;
    d.cursor_visible = (c->reg[0x0A] & 0x20) == 0 && d.cursor_start <= d.cursor_end &&
                       d.cursor_start < d.char_height && d.cursor_col < d.cols &&
                       d.cursor_row < d.rows;
    return d;
}

uint8_t pc_port_latch(unsigned port) {
    return port < 0x400 ? pc_machine.latch[port] : 0xFF;
}
int pc_port_writes(unsigned port) {
    return port < 0x400 ? pc_machine.writes[port] : 0;
}
uint8_t pc_crtc_reg(int index) {
    pc_ensure_machine();
    return pc_active_crtc()->reg[index & 0x1F];
}
void pc_palette(uint8_t out[17]) {
    pc_ensure_machine();
    std::memcpy(out, pc_machine.palette, 17);
}
int pc_palette_loads() {
    return pc_machine.palette_loads;
}
bool pc_video_refresh() {
    return pc_machine.refresh;
}
void pc_video_dcc_override(int active, int alternate) {
    pc_ensure_machine();
    pc_machine.dcc_active = active;
    pc_machine.dcc_alternate = alternate;
}
void pc_hercules_retrace_period(int reads) {
    pc_ensure_machine();
    pc_machine.herc_period = reads;
}
