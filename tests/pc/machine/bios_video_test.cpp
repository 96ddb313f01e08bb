// The stand-in video BIOS: each adapter's modes, BIOS data area, cells,
// pages, font and information calls, and the display view of the faces.
#include <gtest/gtest.h>

#include <cstdlib>

#include "pc/machine/bios.h"
#include "pc/machine/memory.h"

namespace {

// Raises interrupt 10h with one REGS as both input and output, so the result holds what the BIOS
// answered. AH, the high byte of ax, picks the function and AL is its argument: 0x0E41 is teletype
// output (0Eh) of 'A' (41h). Registers not passed go in as zero, which means page 0 where BH is
// the page.
REGS call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    REGS r{};
    r.x.ax = ax;
    r.x.bx = bx;
    r.x.cx = cx;
    r.x.dx = dx;
    int86(0x10, &r, &r);
    return r;
}

// Sets an environment variable for one scope (the process's own copy).
struct Env {
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char *name;
    std::string old;
    // Tells a variable that was unset from one set to an empty string, so the destructor can put
    // back either.
    bool had;
    Env(const char *n, const char *value) : name(n) {
        const char *o = std::getenv(n);
        had = o != nullptr;
        // Copied, because setenv below may invalidate the pointer getenv gave.
        if (had) old = o;
        // Null removes the variable, while "" sets it to an empty value; the table below has a
        // case for each.
        if (value != nullptr)
            setenv(n, value, 1);
        else
            unsetenv(n);
    }
    ~Env() {
        if (had)
            setenv(name, old.c_str(), 1);
        else
            unsetenv(name);
    }
};

} // namespace

TEST(BiosMachine, AdapterFromTheEnvironment) {
    struct {
        const char *adapter, *no_color;
        PcAdapter expected;
    } cases[] = {
        {nullptr, nullptr, PcAdapter::vga},
        {"ega", nullptr, PcAdapter::ega},
        {"ega-mono", nullptr, PcAdapter::ega_mono},
        {"cga", "1", PcAdapter::cga},
        {"mda", nullptr, PcAdapter::mda},
        {"hercules", nullptr, PcAdapter::hercules},
        {nullptr, "1", PcAdapter::vga}, // NO_COLOR is the terminal's: the colours stay
        {"bogus", nullptr, PcAdapter::vga},
        {nullptr, "", PcAdapter::vga},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.adapter ? c.adapter : "-") << " " << (c.no_color ? c.no_color : "-"));
        // Both variables must be in place before pc_machine_init(), which is given no adapter
        // here. They are restored at the end of each pass, so no case sees the one before.
        Env a("RUSHPOLL_ADAPTER", c.adapter);
        Env n("NO_COLOR", c.no_color);
        pc_machine_init();
        EXPECT_EQ(pc_adapter(), c.expected);
    }
    PcAdapter out;
    // Names match in lower case only, and a null name is refused. out is never read.
    EXPECT_FALSE(pc_adapter_from_name("VGA", &out));
    EXPECT_FALSE(pc_adapter_from_name(nullptr, &out));
}

TEST(BiosVideo, PowerOnDataArea) {
    struct {
        PcAdapter adapter;
        int mode;
        uint16_t cursor;
        // These three fields came with the EGA BIOS, so the older cards leave them 0.
        int rows_minus_1, char_height, ega_control;
        uint16_t crtc;
    } cases[] = {
        {PcAdapter::vga, 3, 0x0607, 24, 16, 0x60, 0x3D4},
        {PcAdapter::ega, 3, 0x0607, 24, 14, 0x60, 0x3D4},
        {PcAdapter::ega_mono, 7, 0x0B0C, 24, 14, 0x62, 0x3B4},
        {PcAdapter::cga, 3, 0x0607, 0, 0, 0, 0x3D4},
        {PcAdapter::mda, 7, 0x0B0C, 0, 0, 0, 0x3B4},
        {PcAdapter::hercules, 7, 0x0B0C, 0, 0, 0, 0x3B4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.adapter));
        pc_machine_init(c.adapter);
        EXPECT_EQ(peekb(0x40, 0x49), c.mode);
        EXPECT_EQ(peekw(0x40, 0x4A), 80);
        // A page is 80 x 25 x 2 = 4000 bytes, rounded up to 4096.
        EXPECT_EQ(peekw(0x40, 0x4C), 4096);
        EXPECT_EQ(peekw(0x40, 0x4E), 0);
        EXPECT_EQ(peekw(0x40, 0x60), c.cursor);
        EXPECT_EQ(peekb(0x40, 0x62), 0);
        EXPECT_EQ(peekw(0x40, 0x63), c.crtc);
        EXPECT_EQ(peekb(0x40, 0x84), c.rows_minus_1);
        EXPECT_EQ(peekw(0x40, 0x85), c.char_height);
        EXPECT_EQ(peekb(0x40, 0x87), c.ega_control);
        // Bits 4 and 5 of the equipment word give the starting display: 30h monochrome, 20h colour
        // with 80 columns.
        EXPECT_EQ(peekw(0x40, 0x10) & 0x30, c.mode == 7 ? 0x30 : 0x20);
        EXPECT_EQ(get_cell(MK_FP(c.mode == 7 ? 0xB000 : 0xB800, 0)), 0x0720);
        REGS r = call(0x0F00);
        EXPECT_EQ(r.h.al, c.mode);
        EXPECT_EQ(r.h.ah, 80);
        EXPECT_EQ(r.h.bh, 0);
    }
}

TEST(BiosVideo, ModesEachCardKnows) {
    struct {
        PcAdapter adapter;
        // A mode the card lacks reads back as the one it starts in, 3 or 7: 14h on a VGA gives 3,
        // mode 0 on a Hercules gives 7.
        int asked, got;
    } cases[] = {
        {PcAdapter::vga, 7, 3},
        {PcAdapter::vga, 0x13, 0x13},
        {PcAdapter::vga, 0x14, 3},
        {PcAdapter::ega, 0x13, 3},
        {PcAdapter::ega, 0x10, 0x10},
        {PcAdapter::ega_mono, 3, 7},
        {PcAdapter::ega_mono, 0x0F, 0x0F},
        {PcAdapter::cga, 7, 3},
        {PcAdapter::cga, 6, 6},
        {PcAdapter::mda, 3, 7},
        {PcAdapter::hercules, 0, 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.adapter) << " " << c.asked);
        pc_machine_init(c.adapter);
        call(static_cast<uint16_t>(c.asked));
        EXPECT_EQ(call(0x0F00).h.al, c.got);
    }
}

TEST(BiosVideo, ModeSetClearsAndHomes) {
    pc_machine_init(PcAdapter::vga);
    // The last page, 28672 bytes in and never shown here, proves that a mode set clears all of
    // text memory and not just the visible page.
    uint8_t *page7 = MK_FP(0xB800, 7 * 4096);
    put_cell(page7, 0x1F41);
    call(0x0200, 0x0000, 0, 0x0A05);
    call(0x0501);
    call(0x0001); // 40 columns
    EXPECT_EQ(get_cell(page7), 0x0720);
    EXPECT_EQ(peekw(0x40, 0x4A), 40);
    // 40 x 25 x 2 = 2000 bytes, rounded up to 2048.
    EXPECT_EQ(peekw(0x40, 0x4C), 2048);
    EXPECT_EQ(peekw(0x40, 0x50), 0);
    EXPECT_EQ(peekb(0x40, 0x62), 0);
    // Bit 7 of the mode keeps the memory.
    put_cell(page7, 0x1F41);
    call(0x0083);
    EXPECT_EQ(get_cell(page7), 0x1F41);
    // The mode reads back with bit 7 still set, so a caller comparing it with 3 must mask that
    // bit.
    EXPECT_EQ(call(0x0F00).h.al, 0x83);
}

TEST(BiosVideo, CellsCursorAndPages) {
    pc_machine_init(PcAdapter::vga);
    call(0x0200, 0x0100, 0, 0x0203); // page 1, row 2, column 3
    call(0x0941, 0x011E, 3);         // three 'A' on yellow/blue
    // Row 2, column 3 is cell 163, so the byte offset is 4096 + 326 = 4422. The three cells
    // written are at +0, +2 and +4; +6 is the first one that must stay blank. Page 0 is still the
    // one shown: these calls follow the page in BH.
    uint8_t *at = MK_FP(0xB800, 4096 + 2 * (2 * 80 + 3));
    EXPECT_EQ(get_cell(at), 0x1E41);
    EXPECT_EQ(get_cell(at + 4), 0x1E41);
    EXPECT_EQ(get_cell(at + 6), 0x0720);
    EXPECT_EQ(call(0x0800, 0x0100).x.ax, 0x1E41);
    call(0x0A42, 0x0100, 1); // character only
    EXPECT_EQ(get_cell(at), 0x1E42);
    REGS r = call(0x0300, 0x0100);
    // Writing cells does not move the cursor, unlike teletype output.
    EXPECT_EQ(r.x.dx, 0x0203);
    EXPECT_EQ(r.x.cx, 0x0607);

    // A count running past the end of video memory stops there.
    call(0x0200, 0x0700, 0, 0x1800);
    call(0x0958, 0x0707, 0xFFFF);
    EXPECT_EQ(get_cell(MK_FP(0xB800, 0x7FFE)), 0x0758);
    EXPECT_EQ(pc_mem[0xC0000], 0);

    // Pages: 8 on a VGA, 4 on a colour card, 1 on a monochrome card.
    struct {
        PcAdapter adapter;
        int pages;
    } cards[] = {{PcAdapter::vga, 8}, {PcAdapter::cga, 4}, {PcAdapter::mda, 1}};
    for (const auto &c : cards) {
        pc_machine_init(c.adapter);
        call(static_cast<uint16_t>(0x0500 | (c.pages - 1)));
        EXPECT_EQ(peekb(0x40, 0x62), c.pages - 1);
        // Pages count from 0, so the page numbered c.pages does not exist. The request is ignored
        // and the last valid page stays active.
        call(static_cast<uint16_t>(0x0500 | c.pages));
        EXPECT_EQ(peekb(0x40, 0x62), c.pages - 1);
        EXPECT_EQ(peekw(0x40, 0x4E), (c.pages - 1) * 4096);
    }
}

TEST(BiosVideo, InformationCallsAsEachCardAnswers) {
    struct {
        PcAdapter adapter;
        bool dcc, ega_info;
        int mono, switches, rows_minus_1, height;
    } cases[] = {
        {PcAdapter::vga, true, true, 0, 9, 24, 16},
        {PcAdapter::ega, false, true, 0, 9, 24, 14},
        {PcAdapter::ega_mono, false, true, 1, 0x0B, 24, 14},
        {PcAdapter::cga, false, false, 0, 0, -1, 0},
        {PcAdapter::mda, false, false, 0, 0, -1, 0},
        {PcAdapter::hercules, false, false, 0, 0, -1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.adapter));
        pc_machine_init(c.adapter);
        REGS r = call(0x1A00);
        // A BIOS that knows the call returns 1Ah in AL; the others leave the 0 passed in.
        EXPECT_EQ(r.h.al == 0x1A, c.dcc);
        if (c.dcc) {
            EXPECT_EQ(r.h.bl, 8);
            EXPECT_EQ(r.h.bh, 0);
        }
        // BL = 10h asks for EGA information and stays 10h where nobody answers. BH goes in as FFh,
        // so a 0 for colour must have been written by the BIOS.
        r = call(0x1200, 0xFF10);
        EXPECT_EQ(r.h.bl != 0x10, c.ega_info);
        if (c.ega_info) {
            EXPECT_EQ(r.h.bh, c.mono);
            EXPECT_EQ(r.h.cl, c.switches);
            EXPECT_EQ(r.h.bl, 3); // 256K
        }
        // DL goes in as 24, and a card without the call leaves it so; -1 in the table marks those.
        // CX, passed as 0, shows that the others really answered.
        r = call(0x1130, 0, 0, 24);
        EXPECT_EQ(r.h.dl, c.rows_minus_1 < 0 ? 24 : c.rows_minus_1);
        if (c.height > 0) {
            EXPECT_EQ(r.x.cx, c.height);
        }
    }
}

TEST(BiosVideo, VgaEmulationAndRefresh) {
    pc_machine_init(PcAdapter::vga);
    // AL = 1 switches cursor emulation off, which sets bit 0 of 40:87h; AL = 0 clears it again.
    EXPECT_EQ(call(0x1201, 0x0034).h.al, 0x12);
    EXPECT_EQ(peekb(0x40, 0x87) & 1, 1);
    call(0x1200, 0x0034);
    EXPECT_EQ(peekb(0x40, 0x87) & 1, 0);
    call(0x1201, 0x0036);
    EXPECT_FALSE(pc_video_refresh());
    EXPECT_TRUE(pc_display().blanked);
    call(0x0003); // a mode set turns the screen on again
    EXPECT_TRUE(pc_video_refresh());
    // An EGA BIOS knows neither call.
    pc_machine_init(PcAdapter::ega);
    // AL comes back as it was passed, not as 12h, and the screen stays on.
    EXPECT_EQ(call(0x1201, 0x0036).h.al, 0x01);
    EXPECT_TRUE(pc_video_refresh());
}

TEST(BiosVideo, TeletypeAndScroll) {
    pc_machine_init(PcAdapter::cga);
    uint8_t *base = MK_FP(0xB800, 0);
    call(0x0200, 0, 0, 0x184F); // last cell of the screen
    put_cell(base, 0x1730);     // row 0 scrolls away
    put_cell(base + 160, 0x1731);
    // Writing at row 24, column 79 moves the cursor past the screen, so everything scrolls up a
    // line: the cell of row 1 arrives in row 0, the new 'A' ends in row 23, and the cursor stands
    // at row 24, column 0.
    call(0x0E41);
    EXPECT_EQ(get_cell(base), 0x1731);
    EXPECT_EQ(get_cell(base + 2 * (23 * 80 + 79)), 0x0741);
    EXPECT_EQ(call(0x0300).x.dx, 0x1800);
    call(0x0E0D);
    call(0x0E0A);
    EXPECT_EQ(call(0x0300).x.dx, 0x1800);
    // Scrolling 0 lines blanks the window with the attribute given.
    call(0x0600, 0x1F00, 0x0000, 0x0101);
    // Cell 81 is row 1, column 1, the window's last corner; base + 4 is column 2, just outside it.
    EXPECT_EQ(get_cell(base + 2 * 81), 0x1F20);
    EXPECT_EQ(get_cell(base + 4), 0x0720);
    put_cell(base, 0x0758);
    call(0x0701, 0x0700, 0x0000, 0x184F); // down one line
    EXPECT_EQ(get_cell(base + 160), 0x0758);
    EXPECT_EQ(get_cell(base), 0x0720);
}

TEST(BiosVideo, DisplayViewForTheFace) {
    pc_machine_init(PcAdapter::vga);
    call(0x0502);
    // Set on page 2, the active one, since the view reports that page's cursor.
    call(0x0200, 0x0200, 0, 0x0C28);
    PcDisplay d = pc_display();
    EXPECT_TRUE(d.text);
    EXPECT_FALSE(d.mono);
    EXPECT_TRUE(d.blink);
    EXPECT_EQ(d.cells, MK_FP(0xB800, 2 * 4096));
    EXPECT_EQ(d.cols, 80);
    EXPECT_EQ(d.rows, 25);
    EXPECT_EQ(d.cursor_col, 0x28);
    EXPECT_EQ(d.cursor_row, 0x0C);
    EXPECT_TRUE(d.cursor_visible);
    EXPECT_EQ(d.char_height, 16);
    EXPECT_EQ(d.cursor_start, 12); // 0607h on a 16-line cell
    EXPECT_EQ(d.cursor_end, 15);
    call(0x1003, 0x0000); // intensity instead of blinking
    EXPECT_FALSE(pc_display().blink);
    // Bit 5 of CH hides the cursor.
    call(0x0100, 0, 0x2000);
    EXPECT_FALSE(pc_display().cursor_visible);
    call(0x0013);
    EXPECT_FALSE(pc_display().text);

    pc_machine_init(PcAdapter::mda);
    d = pc_display();
    EXPECT_TRUE(d.mono);
    EXPECT_EQ(d.cells, MK_FP(0xB000, 0));
    EXPECT_EQ(d.cursor_start, 0x0B);
    EXPECT_EQ(d.cursor_end, 0x0C);
    // 09h has the video enable bit (3) set and the blink bit (5) clear, so the screen is not
    // blanked.
    outportb(0x3B8, 0x09); // no blinking
    EXPECT_FALSE(pc_display().blink);
    EXPECT_FALSE(pc_display().blanked);
}
