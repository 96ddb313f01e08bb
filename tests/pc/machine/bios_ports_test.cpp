// Ports of the stand-in machine: CRT controllers, status and mode control
// ports, the interval timer, and the keyboard BIOS's queue and flags.
#include <gtest/gtest.h>

#include "pc/machine/bios.h"
#include "pc/machine/clock.h"
#include "pc/machine/memory.h"

TEST(BiosPorts, CrtControllersWhereACardIs) {
    struct {
        PcAdapter adapter;
        bool mono, color;
    } cases[] = {{PcAdapter::vga, false, true},      {PcAdapter::ega, false, true},
                 {PcAdapter::ega_mono, true, false}, {PcAdapter::cga, false, true},
                 {PcAdapter::mda, true, false},      {PcAdapter::hercules, true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.adapter));
        pc_machine_init(c.adapter);
        for (unsigned base : {0x3B4u, 0x3D4u}) {
            bool there = base == 0x3B4 ? c.mono : c.color;
            outportb(base, 0x0F);
            outportb(base + 1, 0x64);
            EXPECT_EQ(inportb(base + 1), there ? 0x64 : 0xFF);
            outportb(base, 0x0A); // cursor start: write-only but on a VGA
            outportb(base + 1, 0x05);
            if (there && c.adapter != PcAdapter::vga) {
                EXPECT_EQ(inportb(base + 1), 0);
            }
        }
        EXPECT_EQ(inportb(0x3B8), 0xFF); // mode control ports are write-only
        outportb(0x3D8, 0x21);
        EXPECT_EQ(pc_port_latch(0x3D8), 0x21);
        EXPECT_EQ(inportb(0x3BA) == 0xFF, !c.mono);
    }
}

TEST(BiosPorts, StatusBitsMove) {
    for (PcAdapter a : {PcAdapter::cga, PcAdapter::vga, PcAdapter::mda}) {
        pc_machine_init(a);
        uint8_t seen_set = 0, seen_clear = 0;
        for (int i = 0; i < 8; ++i) {
            uint8_t v = inportb(0x3DA);
            seen_set |= v;
            seen_clear |= static_cast<uint8_t>(~v);
        }
        EXPECT_EQ(seen_set & 0x09, 0x09);
        EXPECT_EQ(seen_clear & 0x09, 0x09);
    }
    // Bit 7 of 3BAh: the Hercules retrace moves, a plain card's never does.
    pc_machine_init(PcAdapter::mda);
    uint8_t first = inportb(0x3BA) & 0x80;
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(inportb(0x3BA) & 0x80, first);
    pc_machine_init(PcAdapter::hercules);
    first = inportb(0x3BA) & 0x80;
    bool moved = false;
    for (int i = 0; i < 16 && !moved; ++i)
        moved = (inportb(0x3BA) & 0x80) != first;
    EXPECT_TRUE(moved);
}

TEST(BiosPorts, TimerCountsDownWithTheClock) {
    pc_clock_virtual(PcDateTime{2024, 3, 1, 12, 0, 0, 0});
    pc_machine_init(PcAdapter::vga);
    outportb(0x43, 0x34);
    outportb(0x40, 0);
    outportb(0x40, 0);
    auto latched = [] {
        outportb(0x43, 0x00);
        unsigned low = inportb(0x40);
        return low | (inportb(0x40) << 8);
    };
    EXPECT_EQ(latched(), 0xFFFFu);
    pc_clock_advance_ms(10);
    EXPECT_EQ(latched(), 0xFFFFu - 11931u);
    // A latched count holds until it is read.
    outportb(0x43, 0x00);
    pc_clock_advance_ms(20);
    unsigned low = inportb(0x40);
    EXPECT_EQ(low | (inportb(0x40) << 8), 0xFFFFu - 11931u);
    pc_clock_advance_ms(55); // one period on: wrapped round
    EXPECT_LT(latched(), 0xFFFFu - 11931u);
    pc_clock_real();
}

TEST(BiosPorts, TickCountSinceMidnight) {
    pc_clock_virtual(PcDateTime{2024, 3, 1, 12, 0, 0, 0});
    pc_machine_init(PcAdapter::vga);
    pc_bda_refresh();
    uint32_t ticks = peekw(0x40, 0x6C) | (static_cast<uint32_t>(peekw(0x40, 0x6E)) << 16);
    EXPECT_EQ(ticks, 786520u); // 43200 s x 1193180 / 65536
    pc_clock_advance_ms(1000);
    REGS r{};
    r.h.ah = 0x02;
    int86(0x16, &r, &r); // any BIOS call brings it up to date
    ticks = peekw(0x40, 0x6C) | (static_cast<uint32_t>(peekw(0x40, 0x6E)) << 16);
    EXPECT_EQ(ticks, 786538u);
    pc_clock_real();
}

TEST(BiosKeyboard, QueueAndFlags) {
    pc_machine_init(PcAdapter::vga);
    EXPECT_EQ(peekb(0x40, 0x96) & 0x10, 0x10); // an enhanced keyboard
    for (int i = 0; i < PC_KEY_QUEUE_MAX + 10; ++i)
        pc_key_push(0x1E61);
    EXPECT_EQ(pc_key_count(), PC_KEY_QUEUE_MAX);
    pc_key_clear();
    EXPECT_EQ(pc_key_count(), 0);

    pokeb(0x40, 0x17, 0x43);
    pokeb(0x40, 0x18, 0x03); // left Ctrl and Alt down
    pokeb(0x40, 0x96, 0x18); // right Alt down
    REGS r{};
    r.h.ah = 0x12;
    int86(0x16, &r, &r);
    EXPECT_EQ(r.h.al, 0x43);
    EXPECT_EQ(r.h.ah, 0x0B);
    r = REGS{};
    r.h.ah = 0x02;
    int86(0x16, &r, &r);
    EXPECT_EQ(r.h.al, 0x43);

    // Key test: ZF clear and the code; the key stays.
    pc_key_push(0x2D00);
    r = REGS{};
    r.h.ah = 0x11;
    int86(0x16, &r, &r);
    EXPECT_EQ(r.x.ax, 0x2D00);
    EXPECT_EQ(r.x.flags & PC_FLAG_ZERO, 0);
    EXPECT_EQ(pc_key_count(), 1);
    // A machine set up again starts with an empty queue.
    pc_machine_init(PcAdapter::vga);
    EXPECT_EQ(pc_key_count(), 0);
    EXPECT_EQ(peekb(0x40, 0x17), 0);
}
