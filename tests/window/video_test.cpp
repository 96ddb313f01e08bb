// The display layer of the window library against each stand-in adapter:
// detection, geometry, cursor, pages, palettes, blanking, colours and the
// three output paths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "pc/machine/bios.h"
#include "pc/machine/memory.h"
#include "support/window_reset.h"
#include "window/video.h"

namespace {

// The machine and the library's records as at power-on, for one adapter.
void fresh(PcAdapter adapter) {
    pc_machine_init(adapter);
    // Present flags can outlive a detection run, as PresentFlagsFoundEarlierStay shows for hga, so
    // a card found in one case would leak into the next if the records were not cleared here.
    mda = cga = vga = hga = ADAPTER{};
    ega = EGA_ADAPTER{};
    video = VIDEO{};
    screen = SCREEN{};
    startup = STARTUP{};
    reset_window_library();
}

// Tests that must change the font, the BIOS data or the display codes before init_video reads them
// call fresh alone and then run init_video themselves.
void fresh_video(PcAdapter adapter) {
    fresh(adapter);
    init_video();
}

// The address is counted from video.base, not from write_addr or display_addr, so a page can be
// checked whichever one is shown or written. A cell takes two bytes: column 10, row 2 of page 1,
// with 80 columns and 4096-byte pages, is at base + 4096 + 2 * 170 = base + 4436.
uint16_t cell_at(int col, int row, int page = 0) {
    return get_cell(video.base + page * screen.page_size + 2 * (row * screen.cols + col));
}

const char *adapter_name(PcAdapter a) {
    switch (a) {
    case PcAdapter::vga: return "vga";
    case PcAdapter::ega: return "ega";
    case PcAdapter::ega_mono: return "ega-mono";
    case PcAdapter::cga: return "cga";
    case PcAdapter::mda: return "mda";
    case PcAdapter::hercules: return "hercules";
    }
    return "?";
}

} // namespace

// One row of expected values for a machine. The ADAPTER pairs are present, then active, and the
// rows are filled by position, so a new member in the middle shifts the values after it. The ega
// pair is a plain ADAPTER because just these two flags are compared.
struct Detected {
    PcAdapter adapter;
    ADAPTER mda, cga, vga, hga, ega;
    int ega_vga, ega_color, enhanced;
    int mode, mono, rows, char_height, page_size;
    uint16_t base_segment;
    bool mono_probe, color_probe; // the CRT controller probes touched the ports
};

TEST(VideoDetect, EveryAdapter) {
    const Detected table[] = {
        {PcAdapter::vga,
         {0, 0},
         {0, 0},
         {1, 1},
         {0, 0},
         {0, 0},
         1,
         1,
         1,
         3,
         0,
         25,
         16,
         4096,
         0xB800,
         false,
         false},
        {PcAdapter::ega,
         {0, 0},
         {0, 0},
         {0, 0},
         {0, 0},
         {1, 1},
         1,
         1,
         1,
         3,
         0,
         25,
         14,
         4096,
         0xB800,
         true,
         false},
        {PcAdapter::ega_mono,
         {0, 0},
         {0, 0},
         {0, 0},
         {0, 0},
         {1, 1},
         1,
         0,
         0,
         7,
         1,
         25,
         14,
         4096,
         0xB000,
         false,
         true},
        {PcAdapter::cga,
         {0, 0},
         {1, 1},
         {0, 0},
         {0, 0},
         {0, 0},
         0,
         0,
         0,
         3,
         0,
         25,
         8,
         4096,
         0xB800,
         true,
         true},
        {PcAdapter::mda,
         {1, 1},
         {0, 0},
         {0, 0},
         {0, 0},
         {0, 0},
         0,
         0,
         0,
         7,
         1,
         25,
         14,
         4096,
         0xB000,
         true,
         true},
        {PcAdapter::hercules,
         {0, 0},
         {0, 0},
         {0, 0},
         {1, 1},
         {0, 0},
         0,
         0,
         0,
         7,
         1,
         25,
         14,
         4096,
         0xB000,
         true,
         true},
    };
    for (const Detected &d : table) {
        SCOPED_TRACE(adapter_name(d.adapter));
        // Each row needs a new machine, because the port write counts checked at the end of the
        // loop would otherwise include the row before.
        fresh(d.adapter);
        EXPECT_EQ(init_video(), d.mode);
        EXPECT_EQ(mda.present, d.mda.present);
        EXPECT_EQ(mda.active, d.mda.active);
        EXPECT_EQ(cga.present, d.cga.present);
        EXPECT_EQ(cga.active, d.cga.active);
        EXPECT_EQ(vga.present, d.vga.present);
        EXPECT_EQ(vga.active, d.vga.active);
        EXPECT_EQ(hga.present, d.hga.present);
        EXPECT_EQ(hga.active, d.hga.active);
        EXPECT_EQ(ega.present, d.ega.present);
        EXPECT_EQ(ega.active, d.ega.active);
        EXPECT_EQ(video.ega_vga, d.ega_vga);
        EXPECT_EQ(video.ega_color, d.ega_color);
        EXPECT_EQ(video.enhanced, d.enhanced);
        EXPECT_EQ(video.mode, d.mode);
        EXPECT_EQ(video.startup_mode, d.mode);
        EXPECT_EQ(video.mono, d.mono);
        EXPECT_EQ(screen.rows, d.rows);
        EXPECT_EQ(screen.cols, 80);
        EXPECT_EQ(video.char_height, d.char_height);
        EXPECT_EQ(screen.page_size, d.page_size);
        EXPECT_EQ(video.base, MK_FP(d.base_segment, 0));
        // After init_video the write page and the displayed page are both page 0, so both
        // addresses equal the base.
        EXPECT_EQ(video.write_addr, video.base);
        EXPECT_EQ(video.display_addr, video.base);
        EXPECT_EQ(video.enabled, 1);
        EXPECT_EQ(video.blinking, 1);
        // The probes look for a second card. A VGA writes to neither index port, a colour EGA just
        // to 3B4h, a monochrome EGA just to 3D4h, and the three older cards to both.
        EXPECT_EQ(pc_port_writes(0x3B4) > 0, d.mono_probe);
        EXPECT_EQ(pc_port_writes(0x3D4) > 0, d.color_probe);
    }
}

// The probe overwrites cursor register 0Fh with 64h and must undo that when a card is there, or
// the cursor would jump. On the colour EGA nothing answers at 3B5h, so one write is made and 64h
// stays in the latch.
TEST(VideoDetect, ProbeGivesTheCursorRegisterBack) {
    struct {
        PcAdapter adapter;
        unsigned data_port;
        int writes; // 64h, then the kept value when the card answered
    } cases[] = {
        {PcAdapter::mda, 0x3B5, 2}, {PcAdapter::cga, 0x3D5, 2}, {PcAdapter::ega, 0x3B5, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(adapter_name(c.adapter));
        fresh(c.adapter);
        REGS r{};
        r.h.ah = 0x02;
        r.h.dl = 5; // cursor location low byte (register 0Fh) becomes 5
        // Row 0, column 5 gives the location 0 * 80 + 5 = 5, a value that differs from both 0 and
        // 64h, so a restored register can be recognised. The cursor has to be placed before the
        // detection runs.
        int86(0x10, &r, &r);
        get_video_adapter();
        EXPECT_EQ(pc_port_writes(c.data_port), c.writes);
        EXPECT_EQ(pc_port_latch(c.data_port), c.writes == 2 ? 5 : 0x64);
    }
}

TEST(VideoDetect, HerculesNeedsItsRetraceBitToMove) {
    struct {
        // The periods 32768 and 32769 pin the limit from both sides: the first is still recognised
        // as a Hercules, the second is too slow. A period of 0 also gives no Hercules.
        int period;
        int hercules;
    } cases[] = {{4, 1}, {32768, 1}, {32769, 0}, {0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.period);
        fresh(PcAdapter::hercules);
        // The period has to be set after the machine is initialised and before init_video looks at
        // the status bit.
        pc_hercules_retrace_period(c.period);
        init_video();
        EXPECT_EQ(hga.present, c.hercules);
        EXPECT_EQ(hga.active, c.hercules);
        // A card that fails the retrace test is not lost: it is recorded as a present and active
        // MDA, so exactly one of the two records is set.
        EXPECT_EQ(mda.present, 1 - c.hercules);
        EXPECT_EQ(mda.active, 1 - c.hercules);
    }
    fresh(PcAdapter::mda);
    EXPECT_EQ(hercules_present(), 0);
    fresh(PcAdapter::hercules);
    // hercules_present can be called without init_video; besides returning the answer it sets
    // hga.present itself.
    EXPECT_EQ(hercules_present(), 1);
    EXPECT_EQ(hga.present, 1);
}

// Display combination answers a VGA BIOS can give, with the EGA control
// byte's "not active" bit where the case needs it.
TEST(VideoDetect, DisplayCombinationCodes) {
    struct {
        // The pair of codes the display combination call is made to answer: the display in use,
        // then the second one. vga.present is expected to be 1 in every row whatever the codes
        // are, and just vga.active depends on them.
        int active, alternate;
        bool ega_inactive;
        ADAPTER mda, cga, vga, ega;
        int ega_vga;
    } cases[] = {
        {8, 0, false, {0, 0}, {0, 0}, {1, 1}, {0, 0}, 1},
        {0x0C, 0, false, {0, 0}, {0, 0}, {1, 1}, {0, 0}, 1},
        // An alternate VGA-class display clears vga.active.
        {8, 8, false, {0, 0}, {0, 0}, {1, 0}, {0, 1}, 1},
        {7, 0x0B, true, {0, 0}, {0, 1}, {1, 0}, {0, 0}, 0},
        {0x0B, 5, false, {0, 0}, {0, 0}, {1, 1}, {1, 0}, 1},
        {4, 0, false, {0, 0}, {0, 0}, {1, 0}, {1, 1}, 1},
        {1, 0, true, {1, 1}, {0, 1}, {1, 0}, {0, 0}, 0},
        {2, 1, true, {1, 0}, {1, 1}, {1, 0}, {0, 0}, 0},
        {0xFF, 2, true, {0, 0}, {1, 1}, {1, 0}, {0, 0}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.active << "/" << c.alternate);
        fresh(PcAdapter::vga);
        pc_video_dcc_override(c.active, c.alternate);
        // The bit goes into the control byte after fresh has built the BIOS data and before the
        // detection reads it. In the rows that set it ega_vga is 0 and cga.active is 1, even for
        // 7/0Bh, where cga.present stays 0: active does not imply present.
        if (c.ega_inactive) pokeb(0x40, 0x87, peekb(0x40, 0x87) | 0x08);
        get_video_adapter();
        EXPECT_EQ(mda.present, c.mda.present);
        EXPECT_EQ(mda.active, c.mda.active);
        EXPECT_EQ(cga.present, c.cga.present);
        EXPECT_EQ(cga.active, c.cga.active);
        EXPECT_EQ(vga.present, c.vga.present);
        EXPECT_EQ(vga.active, c.vga.active);
        EXPECT_EQ(ega.present, c.ega.present);
        EXPECT_EQ(ega.active, c.ega.active);
        EXPECT_EQ(video.ega_vga, c.ega_vga);
        EXPECT_EQ(hga.present, 0);
        // A VGA BIOS: the port probes never run.
        EXPECT_EQ(pc_port_writes(0x3B4), 0);
        EXPECT_EQ(pc_port_writes(0x3D4), 0);
    }
}

TEST(VideoDetect, PresentFlagsFoundEarlierStay) {
    // The two flags behave differently. The monochrome probe assigns mda.present anew, while
    // hga.present keeps an old 1 when no Hercules is found, so code that wants a fresh answer must
    // clear the records first.
    fresh(PcAdapter::cga);
    mda.present = 1; // as if found by an earlier run of the detection
    init_video();
    EXPECT_EQ(cga.active, 1);
    EXPECT_EQ(mda.present, 0); // the monochrome probe ran again and found nothing
    fresh(PcAdapter::ega);
    hga.present = 1;
    init_video();
    EXPECT_EQ(hga.present, 1); // not cleared by the detection
}

TEST(VideoGeometry, RowsFollowThePageLength) {
    struct {
        PcAdapter adapter;
        int rows;
    } cases[] = {{PcAdapter::ega, 43}, {PcAdapter::vga, 50}};
    for (const auto &c : cases) {
        SCOPED_TRACE(adapter_name(c.adapter));
        fresh(c.adapter);
        REGS r{};
        r.x.ax = 0x1112; // the ROM's 8x8 font
        // The font has to be loaded before init_video, which takes the row count from the page
        // length the BIOS then reports.
        int86(0x10, &r, &r);
        init_video();
        EXPECT_EQ(screen.page_size, 80 * c.rows * 2);
        // The rows are the page length divided by the bytes in a line: 6880 / 160 = 43 on the EGA
        // and 8000 / 160 = 50 on the VGA. The usual 4096-byte page gives 25.6, which counts as 25
        // rows.
        EXPECT_EQ(screen.rows, c.rows);
        EXPECT_EQ(video.char_height, 8);
    }
    // The cards without a page length of their own keep 25 rows.
    for (PcAdapter a : {PcAdapter::mda, PcAdapter::hercules, PcAdapter::cga}) {
        fresh_video(a);
        EXPECT_EQ(screen.rows, 25);
    }
}

TEST(VideoMode, QueryAndSet) {
    fresh_video(PcAdapter::vga);
    // A marker cell that is not a blank, so that the clearing done by the mode set below can be
    // seen.
    put_cell(video.base, 0x1E41);
    EXPECT_EQ(video_mode(1), 1);
    EXPECT_EQ(video.mode, 1);
    EXPECT_EQ(screen.cols, 40);
    EXPECT_EQ(get_cell(video.base), 0x0720); // cleared
    // Setting a mode also moves video.base: mode 13h puts it in segment A000h, and the return to
    // mode 3 must bring back B800h.
    EXPECT_EQ(video_mode(0x13), 0x13);
    EXPECT_EQ(video.base, MK_FP(0xA000, 0));
    EXPECT_EQ(video_mode(3), 3);
    EXPECT_EQ(video.base, MK_FP(0xB800, 0));

    // Without the font service the rows stay at 25 and the height is the
    // card's own.
    fresh_video(PcAdapter::cga);
    // An argument of -1 asks for the current mode and refreshes the records without setting a
    // mode.
    EXPECT_EQ(video_mode(-1), 3);
    EXPECT_EQ(screen.rows, 25);
    EXPECT_EQ(video.char_height, 8);
}

TEST(VideoMode, AboveMode13hIsRefused) {
    fresh_video(PcAdapter::vga);
    // With page 1 shown, display_addr differs from base, so a refused query that recomputed the
    // addresses would be caught.
    set_active_page(1);
    uint8_t *base = video.base;
    uint8_t *shown = video.display_addr;
    pokeb(0x40, 0x49, 0x14); // a mode the library does not know
    EXPECT_EQ(video_mode(-1), -1);
    // The unknown mode number is stored even though the call answers -1; the base, the mono flag
    // and the displayed page keep their earlier values.
    EXPECT_EQ(video.mode, 0x14);
    EXPECT_EQ(video.base, base);
    EXPECT_EQ(video.mono, 0);
    EXPECT_EQ(video.display_addr, shown);
    EXPECT_EQ(peekb(0x40, 0x62), 1);
}

TEST(VideoCharHeight, FromTheBiosOrTheMode) {
    fresh_video(PcAdapter::ega);
    // The ROM fonts are 8, 14 or 16 lines high, so an answer of 11 can come from nowhere but this
    // BIOS word.
    pokew(0x40, 0x85, 11);
    EXPECT_EQ(get_char_ht(), 11);
    fresh_video(PcAdapter::mda);
    EXPECT_EQ(get_char_ht(), 14);
    fresh_video(PcAdapter::cga);
    EXPECT_EQ(get_char_ht(), 8);
}

TEST(VideoPages, ActiveAndWritePage) {
    // It is static so that the lambda below can set it without a capture, as a lambda used as a
    // plain function pointer requires.
    static int hooked = -1;
    fresh_video(PcAdapter::vga);
    set_active_page(2);
    EXPECT_EQ(screen.active_page, 2);
    EXPECT_EQ(video.display_addr, video.base + 2 * 4096);
    EXPECT_EQ(peekb(0x40, 0x62), 2);
    // The BIOS data holds the start of the page as a byte offset, here 2 * 4096 = 8192, and the
    // machine's display must start at the same cells.
    EXPECT_EQ(peekw(0x40, 0x4E), 2 * 4096);
    EXPECT_EQ(pc_display().cells, video.display_addr);

    set_write_page(1); // no hook installed: nothing else happens
    EXPECT_EQ(video.write_addr, video.base + 4096);
    write_page_hook_ = [](int page) { hooked = page; };
    set_write_page(3);
    EXPECT_EQ(hooked, 3);
    EXPECT_EQ(screen.write_page, 3);
    EXPECT_EQ(video.write_addr, video.base + 3 * 4096);
    // The hook is global, so it is taken out again before other tests change the write page.
    write_page_hook_ = nullptr;
}

TEST(VideoCursor, PositionPerPage) {
    fresh_video(PcAdapter::vga);
    cursorx(10, 5, 1);
    cursor(3, 4); // write page 0
    int c, r;
    get_cursorx_position(&c, &r, 1);
    EXPECT_EQ(c, 10);
    EXPECT_EQ(r, 5);
    get_cursor_position(&c, &r);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(r, 4);
    // With BIOS output the cursor of the displayed page moves.
    set_write_page(1);
    // The write page and the displayed page are made different so that the two possible targets of
    // cursor can be told apart: page 2 while BIOS is 1, page 1 once it is 0 again.
    set_active_page(2);
    BIOS = 1;
    cursor(7, 8);
    get_cursorx_position(&c, &r, 2);
    EXPECT_EQ(c, 7);
    EXPECT_EQ(r, 8);
    BIOS = 0;
    cursor(1, 2);
    get_cursorx_position(&c, &r, 1);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(r, 2);
}

TEST(VideoCursor, ZeroZeroHidesWhateverAbsolute) {
    for (PcAdapter a : {PcAdapter::vga, PcAdapter::ega, PcAdapter::cga, PcAdapter::mda}) {
        for (int absolute : {0, 1}) {
            SCOPED_TRACE(testing::Message() << adapter_name(a) << " " << absolute);
            fresh_video(a);
            set_absolute_cursor_size(0, 0, absolute);
            EXPECT_EQ(video.cursor_shape, 0);
            EXPECT_EQ(get_cursor_size(), 0x2100);
            EXPECT_FALSE(pc_display().cursor_visible);
        }
    }
}

TEST(VideoCursor, AbsoluteLinesAreNotRescaled) {
    // VGA: cursor emulation switched off around the call, then on again.
    fresh_video(PcAdapter::vga);
    // Emulation reads the lines as parts of an 8-line cell. For 16 lines the start is 6 * 16 / 8 =
    // 12 and the end is (7 + 1) * 16 / 8 - 1 = 15.
    set_absolute_cursor_size(6, 7, 0);
    EXPECT_EQ(pc_crtc_reg(0x0A), 12); // rescaled to the 16-line cell
    EXPECT_EQ(pc_crtc_reg(0x0B), 15);
    set_absolute_cursor_size(6, 7, 1);
    EXPECT_EQ(pc_crtc_reg(0x0A), 6);
    EXPECT_EQ(pc_crtc_reg(0x0B), 7);
    EXPECT_EQ(peekb(0x40, 0x87) & 1, 0);
    // The record and the BIOS keep the lines that were asked for, start line in the high byte,
    // whether or not the controller got rescaled ones.
    EXPECT_EQ(video.cursor_shape, 0x0607);
    EXPECT_EQ(get_cursor_size(), 0x0607);

    // EGA: bit 0 of the control byte set for the call and put back.
    fresh_video(PcAdapter::ega);
    set_absolute_cursor_size(6, 7, 1);
    EXPECT_EQ(pc_crtc_reg(0x0A), 6);
    EXPECT_EQ(peekb(0x40, 0x87), 0x60);
    // The same scaling for the 14-line cell: 6 * 14 / 8 is 10 after rounding down, and 8 * 14 / 8
    // - 1 is 13.
    set_absolute_cursor_size(6, 7, 0);
    EXPECT_EQ(pc_crtc_reg(0x0A), 10);
    EXPECT_EQ(pc_crtc_reg(0x0B), 13);

    // An EGA with other than 25 rows always takes the lines as given.
    fresh(PcAdapter::ega);
    // 6880 / 160 = 43 rows. The word is written between fresh and init_video because init_video
    // derives the rows from it.
    pokew(0x40, 0x4C, 6880); // a 43-line page, the 14-line cell kept
    init_video();
    ASSERT_EQ(screen.rows, 43);
    set_absolute_cursor_size(6, 7, 0);
    EXPECT_EQ(pc_crtc_reg(0x0A), 6);
    EXPECT_EQ(pc_crtc_reg(0x0B), 7);
    EXPECT_EQ(peekb(0x40, 0x87), 0x60);
}

TEST(VideoCursor, HideAndShowRemembersTheShape) {
    fresh_video(PcAdapter::vga);
    set_absolute_cursor_size(3, 7, 0);
    // curs(0) keeps 0307h aside before it hides the cursor and answers 0. If the shape is already
    // 0 it answers -1 and keeps nothing, since a kept 0 would leave curs(1) with no shape to show.
    EXPECT_EQ(curs(0), 0);
    EXPECT_EQ(video.cursor_shape, 0);
    EXPECT_FALSE(pc_display().cursor_visible);
    set_absolute_cursor_size(0, 0, 0);
    EXPECT_EQ(curs(0), -1); // already hidden: the remembered shape stays
    EXPECT_EQ(curs(1), 0);
    EXPECT_EQ(get_cursor_size(), 0x0307);
    EXPECT_EQ(video.cursor_shape, 0x0307);
    EXPECT_TRUE(pc_display().cursor_visible);
    EXPECT_EQ(curs(1), 0); // showing again keeps the remembered shape
    EXPECT_EQ(get_cursor_size(), 0x0307);
}

// The remembered shape is only 0 in a process that never hid the cursor.
TEST(VideoCursorDeathTest, ShowWithoutHideTakesTheStartUpShape) {
    // The threadsafe style runs the test program anew for the child, so the remembered shape has
    // its initial 0 there even if earlier tests in this process have hidden the cursor.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code: 0 when both the BIOS and the record hold 0B0Ch, the
    // shape the monochrome card started with, and 1 otherwise.
    EXPECT_EXIT(
        {
            fresh_video(PcAdapter::mda);
            set_absolute_cursor_size(0, 0, 0);
            curs(1);
            std::exit(get_cursor_size() == 0x0B0C && video.cursor_shape == 0x0B0C ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Published palette values of the EGA parameter table, by entry.
TEST(VideoPalette, CopiedFromTheParameterTable) {
    const uint8_t cga_text[16] = {0,    1,    2,    3,    4,    5,    6,    7,
                                  0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
    const uint8_t cga_4[16] = {0,    0x13, 0x15, 0x17, 2,    4,    6,    7,
                               0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
    const uint8_t mono[16] = {0,    8,    8,    8,    8,    8,    8,    8,
                              0x10, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18};
    const uint8_t enhanced[16] = {0,    1,    2,    3,    4,    5,    0x14, 7,
                                  0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    const uint8_t mode10_64k[16] = {0, 1, 0, 0, 4, 7, 0, 0, 0, 1, 0, 0, 4, 7, 0, 0};
    for (PcAdapter a : {PcAdapter::ega, PcAdapter::vga}) {
        SCOPED_TRACE(adapter_name(a));
        fresh_video(a);
        EXPECT_EQ(std::memcmp(ega.palette[0], cga_text, 16), 0);
        EXPECT_EQ(std::memcmp(ega.palette[3], cga_text, 16), 0);
        EXPECT_EQ(std::memcmp(ega.palette[4], cga_4, 16), 0);
        EXPECT_EQ(std::memcmp(ega.palette[7], mono, 16), 0);
        EXPECT_EQ(std::memcmp(ega.palette[16], mode10_64k, 16), 0);
        EXPECT_EQ(std::memcmp(ega.palette[18], enhanced, 16), 0);
        EXPECT_EQ(std::memcmp(ega.palette[22], enhanced, 16), 0);
        uint8_t reserved[16] = {};
        EXPECT_EQ(std::memcmp(ega.palette[8], reserved, 16), 0);
        // The palette the mode set loaded is the one the table gives.
        uint8_t loaded[17];
        // pc_palette gives 17 values, the 16 colours and then the border. The table comparison
        // covers just the first 16.
        pc_palette(loaded);
        EXPECT_EQ(std::memcmp(loaded, enhanced, 16), 0);
    }
    // No EGA/VGA BIOS: no save pointer, and init_video does not look.
    fresh_video(PcAdapter::cga);
    EXPECT_EQ(peekw(0x40, 0xA8), 0);
    EXPECT_EQ(peekw(0x40, 0xAA), 0);
    // This element would be 3Fh if the table had been copied, so a 0 shows that the record was
    // left as fresh cleared it.
    EXPECT_EQ(ega.palette[22][15], 0);
}

TEST(VideoPalette, SetAndLoadColours) {
    fresh_video(PcAdapter::ega);
    int loads = pc_palette_loads();
    // set_color changes the table in memory and nothing on the display. load_color changes the
    // table and then loads the whole palette, which is why index 1 shows 2Ah further down although
    // the loading call named index 2.
    set_color(0x2A, 1, 22);
    EXPECT_EQ(ega.palette[22][1], 0x2A);
    EXPECT_EQ(pc_palette_loads(), loads);
    load_color(0x15, 2, 22);
    EXPECT_EQ(pc_palette_loads(), loads + 1);
    uint8_t loaded[17];
    pc_palette(loaded);
    EXPECT_EQ(loaded[1], 0x2A);
    EXPECT_EQ(loaded[2], 0x15);
    EXPECT_EQ(loaded[16], 0); // border
    // Out-of-range palette numbers and indexes are refused.
    load_palette(23);
    set_color(1, 16, 0);
    load_color(1, -1, 0);
    EXPECT_EQ(pc_palette_loads(), loads + 2);
}

TEST(VideoBlanking, EachAdapter) {
    const uint8_t enhanced[16] = {0,    1,    2,    3,    4,    5,    0x14, 7,
                                  0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    const uint8_t mono[16] = {0,    8,    8,    8,    8,    8,    8,    8,
                              0x10, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18};
    uint8_t loaded[17];

    fresh_video(PcAdapter::vga);
    // Both calls answer 0 when they change the state and -1 when the display is already in it; the
    // state is kept in video.enabled.
    EXPECT_EQ(video_on(), -1);
    EXPECT_EQ(video_off(), 0);
    EXPECT_FALSE(pc_video_refresh());
    EXPECT_TRUE(pc_display().blanked);
    EXPECT_EQ(video.enabled, 0);
    EXPECT_EQ(video_off(), -1);
    EXPECT_EQ(video_on(), 0);
    EXPECT_TRUE(pc_video_refresh());
    EXPECT_FALSE(pc_display().blanked);

    struct {
        PcAdapter adapter;
        int palette;
        const uint8_t *values;
    } egas[] = {{PcAdapter::ega, 22, enhanced}, {PcAdapter::ega_mono, 7, mono}};
    for (const auto &e : egas) {
        SCOPED_TRACE(adapter_name(e.adapter));
        fresh_video(e.adapter);
        // An EGA is blanked by loading zeros into its palette, border included, so video_off must
        // first save the old colours in startup.saved_palette.
        EXPECT_EQ(video_off(), 0);
        pc_palette(loaded);
        for (uint8_t v : loaded)
            EXPECT_EQ(v, 0);
        EXPECT_TRUE(pc_display().blanked);
        EXPECT_EQ(std::memcmp(startup.saved_palette, e.values, 16), 0);
        // A second video_off must stop before it saves, or the zeros would replace the saved
        // colours and video_on could not bring them back.
        EXPECT_EQ(video_off(), -1);
        EXPECT_EQ(video_on(), 0);
        pc_palette(loaded);
        EXPECT_EQ(std::memcmp(loaded, e.values, 16), 0);
        // Blanking works on the loaded palette; the table entry for the mode, 22 in colour and 7
        // in monochrome, must come through unchanged.
        EXPECT_EQ(std::memcmp(ega.palette[e.palette], e.values, 16), 0);
        EXPECT_FALSE(pc_display().blanked);
        EXPECT_EQ(video_on(), -1);
    }

    // Colour card: mode control port values by mode, blinking or not.
    struct {
        int mode, blinking;
        // In every row the value for on is the value for off plus 08h, and blinking adds 20h. Mode
        // 3 gives 21h and 29h with blinking, 01h and 09h without.
        uint8_t off, on;
    } cgas[] = {{0, 1, 0x24, 0x2C}, {1, 1, 0x20, 0x28}, {2, 1, 0x25, 0x2D}, {3, 1, 0x21, 0x29},
                {0, 0, 0x04, 0x0C}, {1, 0, 0x00, 0x08}, {2, 0, 0x05, 0x0D}, {3, 0, 0x01, 0x09}};
    for (const auto &c : cgas) {
        SCOPED_TRACE(testing::Message() << "cga mode " << c.mode << " blink " << c.blinking);
        fresh_video(PcAdapter::cga);
        video_mode(c.mode);
        // The flag is set straight in the record: video_off and video_on build the port value from
        // it, and a wrong flag would change the blinking of the display.
        video.blinking = c.blinking;
        EXPECT_EQ(video_off(), 0);
        EXPECT_EQ(pc_port_latch(0x3D8), c.off);
        EXPECT_TRUE(pc_display().blanked);
        EXPECT_EQ(video_on(), 0);
        EXPECT_EQ(pc_port_latch(0x3D8), c.on);
        EXPECT_FALSE(pc_display().blanked);
    }
    fresh_video(PcAdapter::cga);
    video_mode(4); // graphics: the port is left alone
    int writes = pc_port_writes(0x3D8);
    EXPECT_EQ(video_off(), 0);
    EXPECT_EQ(pc_port_writes(0x3D8), writes);
    // The state is recorded even though the port was not written, so a later video_on still sees a
    // change to make.
    EXPECT_EQ(video.enabled, 0);

    for (PcAdapter a : {PcAdapter::mda, PcAdapter::hercules}) {
        for (int blinking : {1, 0}) {
            SCOPED_TRACE(testing::Message() << adapter_name(a) << " blink " << blinking);
            fresh_video(a);
            video.blinking = blinking;
            EXPECT_EQ(video_off(), 0);
            // The monochrome port uses the same two bits on a base of 01h: 20h for blinking and
            // 08h for the picture.
            EXPECT_EQ(pc_port_latch(0x3B8), blinking ? 0x21 : 0x01);
            EXPECT_TRUE(pc_display().blanked);
            EXPECT_EQ(video_on(), 0);
            EXPECT_EQ(pc_port_latch(0x3B8), blinking ? 0x29 : 0x09);
            EXPECT_FALSE(pc_display().blanked);
        }
    }
}

TEST(VideoRestore, BackToTheStartUpDisplay) {
    fresh_video(PcAdapter::vga);
    // The mode, page, cursor shape and first cell are all moved away from their start-up values,
    // so each check after restore_video can fail on its own.
    video_mode(1);
    set_active_page(3);
    set_absolute_cursor_size(0, 0, 0);
    put_cell(video.base, 0x4F58);
    restore_video();
    EXPECT_EQ(video.mode, 3);
    EXPECT_EQ(screen.cols, 80);
    EXPECT_EQ(screen.active_page, 0);
    EXPECT_EQ(peekb(0x40, 0x62), 0);
    EXPECT_EQ(get_cursor_size(), 0x0607);
    EXPECT_EQ(cell_at(0, 0), 0x0720);
    int c, r;
    get_cursor_position(&c, &r);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(r, 0);
}

TEST(VideoColours, MonochromeKeepsTheContrast) {
    fresh_video(PcAdapter::vga);
    // The colour names are variables that init_video sets for the adapter, so the array has to be
    // filled after fresh_video. On a colour display each name equals its own number.
    const unsigned char colour[] = {black, blue,  green,  cyan,  red,  magenta,  brown,  white,
                                    grey,  lblue, lgreen, lcyan, lred, lmagenta, yellow, lwhite};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(colour[i], i);
    EXPECT_EQ(bright, 8);
    EXPECT_EQ(blink, 0x80);

    fresh_video(PcAdapter::mda);
    const unsigned char mono[] = {black, blue,  green,  cyan,  red,  magenta,  brown,  white,
                                  grey,  lblue, lgreen, lcyan, lred, lmagenta, yellow, lwhite};
    // On a monochrome display 0 to 6 become 0, 7 to 14 become 7, and 15 stays 15. Dark colours
    // therefore work as a black background and light ones as readable text.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(mono[i], i == 15 ? 15 : (i < 7 ? 0 : 7)) << i;
    // Yellow, 14, has become 7 and blue has become 0, so the sum is 7 + 16 * 0 = 7.
    EXPECT_EQ(yellow + 16 * blue, 7); // yellow on blue: light on black
    EXPECT_EQ(bright, 8);
    EXPECT_EQ(blink, 0x80);
}

TEST(VideoBiosOutput, WritesWrapAndGoOnBelowTheScreen) {
    fresh_video(PcAdapter::vga);
    const uint16_t cells[] = {0x1741, 0x1742, 0x1743};
    // The three cells fall on columns 78 and 79 of row 0 and column 0 of row 1, and the cursor
    // ends one place after the last, at column 1.
    bios_write(78, 0, cells, 3);
    EXPECT_EQ(cell_at(78, 0), 0x1741);
    EXPECT_EQ(cell_at(79, 0), 0x1742);
    EXPECT_EQ(cell_at(0, 1), 0x1743);
    int c, r;
    get_cursor_position(&c, &r);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(r, 1);

    // The second cell goes to row 25, one below the visible screen. Its offset is 25 * 160 = 4000,
    // still inside the 4096-byte page, so no other page is touched.
    bios_write(79, 24, cells, 2);
    EXPECT_EQ(cell_at(79, 24), 0x1741);
    EXPECT_EQ(cell_at(0, 25), 0x1742); // no scrolling
    EXPECT_EQ(cell_at(0, 0), 0x0720);
    get_cursor_position(&c, &r);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(r, 25);

    cursor(5, 5);
    bios_write(40, 10, cells, 0); // nothing at all, not even a cursor move
    get_cursor_position(&c, &r);
    EXPECT_EQ(c, 5);
    EXPECT_EQ(r, 5);
}

TEST(VideoBiosOutput, CellsOnTheWritePage) {
    fresh_video(PcAdapter::vga);
    set_write_page(1);
    bios_writec(10, 2, 0x2E58);
    EXPECT_EQ(cell_at(10, 2, 1), 0x2E58);
    EXPECT_EQ(cell_at(10, 2, 0), 0x0720);
    int c, r;
    get_cursorx_position(&c, &r, 1);
    EXPECT_EQ(c, 10); // stays on the cell
    const uint16_t text[] = {0x0748, 0x0749, 0};
    // Output starts at the cursor, which bios_writec left on its own cell, so the first character
    // replaces that cell. The 0 ends the text without being written, and the cursor then stands at
    // column 12 for bios_putc.
    bios_puts(text);
    EXPECT_EQ(cell_at(10, 2, 1), 0x0748);
    EXPECT_EQ(cell_at(11, 2, 1), 0x0749);
    EXPECT_EQ(cell_at(12, 2, 1), 0x0720);
    bios_putc(0x074A);
    EXPECT_EQ(cell_at(12, 2, 1), 0x074A);

    cursorx(10, 2, 1);
    unsigned char chars[4] = {};
    // Just the character bytes are returned: 48h, 49h and 4Ah are "HIJ". The read moves the cursor
    // from 10 to 13, and the read of no characters after it must leave it there.
    bios_read(chars, 3);
    EXPECT_EQ(std::memcmp(chars, "HIJ", 3), 0);
    bios_read(chars, 0);
    get_cursorx_position(&c, &r, 1);
    EXPECT_EQ(c, 13);
}

TEST(VideoBiosOutput, GetsStopsAtAZeroCellOrTheEndOfTheScreen) {
    fresh_video(PcAdapter::vga);
    put_cell(video.base + 2 * 3, 0x0000);
    cursor(0, 0);
    uint16_t cells[8];
    bios_gets(cells);
    // Cells 0 to 2 are blanks and cell 3 is the 0 that ends the read. The 0 is stored as the
    // terminator and the cursor moves past it, to column 4.
    EXPECT_EQ(cells[2], 0x0720);
    EXPECT_EQ(cells[3], 0x0000);
    int c, r;
    get_cursor_position(&c, &r);
    EXPECT_EQ(c, 4);

    // A screen of blanks: the end of the screen ends it.
    cursor(77, 24);
    // The FFFFh filling shows where storing stops. From column 77 three cells are left on the last
    // row, so the terminator lands in element 3 and element 4 is not touched.
    std::vector<uint16_t> rest(8, 0xFFFF);
    bios_gets(rest.data());
    EXPECT_EQ(rest[0], 0x0720);
    EXPECT_EQ(rest[2], 0x0720);
    EXPECT_EQ(rest[3], 0x0000);
    EXPECT_EQ(rest[4], 0xFFFF);
}

TEST(VideoSnowOutput, StoresInStepWithTheRetrace) {
    for (PcAdapter a : {PcAdapter::cga, PcAdapter::mda, PcAdapter::vga}) {
        SCOPED_TRACE(adapter_name(a));
        fresh_video(a);
        snow_writec_(video.base, 0x1F41);
        EXPECT_EQ(get_cell(video.base), 0x1F41);
        const uint16_t cells[] = {0x0742, 0x0743, 0};
        EXPECT_EQ(snow_write_(video.base + 2, cells, 2), 0);
        EXPECT_EQ(get_cell(video.base + 4), 0x0743);
        // A count of zero or less is refused with -1, whereas a completed write answers 0.
        EXPECT_EQ(snow_write_(video.base + 2, cells, 0), -1);
        EXPECT_EQ(snow_write_(video.base + 2, cells, -3), -1);
        snow_puts_(video.base + 100, cells);
        EXPECT_EQ(get_cell(video.base + 102), 0x0743);
        EXPECT_EQ(get_cell(video.base + 104), 0x0720); // the 0 is not stored
        unsigned char chars[3] = {};
        // The read depends on the writes above: cell 0 holds 41h and cells 1 and 2 hold 42h and
        // 43h, whose low bytes make "ABC".
        snow_read_(chars, video.base, 3);
        EXPECT_EQ(std::memcmp(chars, "ABC", 3), 0);
    }
    // At most 8000 cells, even without a 0.
    fresh_video(PcAdapter::vga);
    // The buffer holds 9000 cells and no 0, so nothing but the limit can end the output. Cell 7999
    // is the last one written and cell 8000 is still the blank left by the mode set.
    std::vector<uint16_t> many(9000, 0x0758);
    snow_puts_(video.base, many.data());
    EXPECT_EQ(get_cell(video.base + 2 * 7999), 0x0758);
    EXPECT_EQ(get_cell(video.base + 2 * 8000), 0x0720);
}
