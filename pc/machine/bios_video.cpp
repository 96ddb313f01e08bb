// The video BIOS (INT 10h) of the stand-in machine: modes, pages, cursor,
// cells, palettes, the font and adapter information calls, and the ROM
// parameter tables, each answered as the chosen adapter's BIOS would.
#include <algorithm>
#include <cstring>

#include "pc/machine/machine.h"

namespace {

// Attribute controller palettes of the published EGA/VGA parameter tables.
using Palette = uint8_t[16];
// Each palette here holds the 16 colour registers only. The border is a seventeenth byte, which
// set_mode adds itself when it loads one of these.
constexpr Palette PAL_CGA_TEXT = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                  0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
constexpr Palette PAL_CGA_4 = {0x00, 0x13, 0x15, 0x17, 0x02, 0x04, 0x06, 0x07,
                               0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
constexpr Palette PAL_CGA_2 = {0x00, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17,
                               0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17};
constexpr Palette PAL_MONO = {0x00, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08,
                              0x10, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18};
constexpr Palette PAL_MONO_GRAPHICS = {0x00, 0x08, 0x00, 0x00, 0x18, 0x18, 0x00, 0x00,
                                       0x00, 0x08, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00};
constexpr Palette PAL_64K = {0x00, 0x01, 0x00, 0x00, 0x04, 0x07, 0x00, 0x00,
                             0x00, 0x01, 0x00, 0x00, 0x04, 0x07, 0x00, 0x00};
constexpr Palette PAL_ENHANCED = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                  0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
constexpr Palette PAL_VGA_2 = {0x00, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F,
                               0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F};
constexpr Palette PAL_VGA_256 = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};

// One row of the video parameter table before build_rom_tables lays it out as bytes. Rows are kept
// less one, the form that 0040:0084h and the ROM table use, so pc_mode_info adds 1 back.
struct ParamEntry {
    uint8_t cols, rows_minus_1, char_height;
    uint16_t page_length;
    const uint8_t *palette; // null: a reserved entry
    uint8_t mode_control, plane_enable, panning;
};

// Entries in the order of the tables: 0-3 modes 0-3 (200 lines), 4-6, 7,
// 8-0Ch reserved, 0Dh-10h (64K), 0Fh and 10h (more memory), 0-3 with 350
// lines; a VGA adds 0-3 and 7 with 400 lines, 11h, 12h and 13h.
const ParamEntry PARAMS[PARAM_ENTRIES_VGA] = {
    {40, 24, 8, 0x0800, PAL_CGA_TEXT, 0x08, 0x0F, 0},
    {40, 24, 8, 0x0800, PAL_CGA_TEXT, 0x08, 0x0F, 0},
    {80, 24, 8, 0x1000, PAL_CGA_TEXT, 0x08, 0x0F, 0},
    {80, 24, 8, 0x1000, PAL_CGA_TEXT, 0x08, 0x0F, 0},
    {40, 24, 8, 0x4000, PAL_CGA_4, 0x01, 0x03, 0},
    {40, 24, 8, 0x4000, PAL_CGA_4, 0x01, 0x03, 0},
    {80, 24, 8, 0x4000, PAL_CGA_2, 0x01, 0x01, 0},
    {80, 24, 14, 0x1000, PAL_MONO, 0x0E, 0x0F, 8},
    {},
    {},
    {},
    {},
    {},
    {40, 24, 8, 0x2000, PAL_CGA_TEXT, 0x01, 0x0F, 0},
    {80, 24, 8, 0x4000, PAL_CGA_TEXT, 0x01, 0x0F, 0},
    {80, 24, 14, 0x8000, PAL_MONO_GRAPHICS, 0x0B, 0x05, 0},
    {80, 24, 14, 0x8000, PAL_64K, 0x01, 0x05, 0},
    {80, 24, 14, 0x8000, PAL_MONO_GRAPHICS, 0x0B, 0x05, 0},
    {80, 24, 14, 0x8000, PAL_ENHANCED, 0x01, 0x0F, 0},
    {40, 24, 14, 0x0800, PAL_ENHANCED, 0x08, 0x0F, 0},
    {40, 24, 14, 0x0800, PAL_ENHANCED, 0x08, 0x0F, 0},
    {80, 24, 14, 0x1000, PAL_ENHANCED, 0x08, 0x0F, 0},
    {80, 24, 14, 0x1000, PAL_ENHANCED, 0x08, 0x0F, 0},
    {40, 24, 16, 0x0800, PAL_ENHANCED, 0x0C, 0x0F, 8},
    {80, 24, 16, 0x1000, PAL_ENHANCED, 0x0C, 0x0F, 8},
    {80, 24, 16, 0x1000, PAL_MONO, 0x0E, 0x0F, 8},
    {80, 29, 16, 0xA000, PAL_VGA_2, 0x01, 0x0F, 0},
    {80, 29, 16, 0xA000, PAL_ENHANCED, 0x01, 0x0F, 0},
    {40, 24, 8, 0x2000, PAL_VGA_256, 0x41, 0x0F, 0},
};

// Mode control register values of the colour and monochrome cards.
constexpr uint8_t MODE_CONTROL[8] = {0x2C, 0x28, 0x2D, 0x29, 0x2A, 0x2E, 0x1E, 0x29};

int param_entries() {
    // The VGA test has to come first: a VGA also counts as EGA class and would otherwise get the
    // shorter table, without the entries from 23 on that pc_mode_info picks for it.
    if (pc_is_vga()) return PARAM_ENTRIES_VGA;
    if (pc_is_ega_class()) return PARAM_ENTRIES_EGA;
    return 0;
}

// The index is not checked. It must stay below param_entries(), or the address runs past what
// build_rom_tables filled in.
uint8_t *param_entry(int n) {
    return MK_FP(ROM_SEG, static_cast<uint16_t>(ROM_PARAM_TABLE + n * PARAM_ENTRY_SIZE));
}

// Has to run before the first set_mode, which takes the palette of the new mode from these ROM
// bytes and not from PARAMS.
void build_rom_tables() {
    int entries = param_entries();
    if (entries == 0) return; // no EGA/VGA BIOS: nothing at 0040:00A8h
    for (int n = 0; n < entries; ++n) {
        const ParamEntry &e = PARAMS[n];
        uint8_t *p = param_entry(n);
        // Cleared before the test for a reserved entry, so that reserved entries end up as all
        // zeros in ROM.
        std::memset(p, 0, PARAM_ENTRY_SIZE);
        if (e.palette == nullptr) continue;
        p[0] = e.cols;
        p[1] = e.rows_minus_1;
        p[2] = e.char_height;
        // Low byte first, as the PC stores words: a page length of 1000h gives 00h here and 10h in
        // the next byte.
        p[3] = static_cast<uint8_t>(e.page_length);
        p[4] = static_cast<uint8_t>(e.page_length >> 8);
        // The stand-in programs no sequencer, CRT or graphics controller from
        // the table, so only the attribute controller part is filled in.
        std::memcpy(p + PARAM_PALETTE, e.palette, 16);
        // These four bytes follow the 16 palette bytes directly. The byte right after the palette
        // is therefore the mode control value and not the border, so the table cannot be loaded as
        // a 17-byte palette.
        p[PARAM_PALETTE + 16] = e.mode_control;
        p[PARAM_PALETTE + 17] = 0; // border
        p[PARAM_PALETTE + 18] = e.plane_enable;
        p[PARAM_PALETTE + 19] = e.panning;
    }
    // Save pointer table: video parameter table first, the rest null.
    pokew(ROM_SEG, ROM_SAVE_TABLE, ROM_PARAM_TABLE);
    // Far pointers are stored offset first, then segment. The same holds for the BIOS data area
    // pointer below, through which a program finds the save table and from it the parameter table.
    pokew(ROM_SEG, ROM_SAVE_TABLE + 2, ROM_SEG);
    pokew(BDA_SEG, BDA_SAVE_POINTER, ROM_SAVE_TABLE);
    pokew(BDA_SEG, BDA_SAVE_POINTER + 2, ROM_SEG);
}

// Text memory of the adapter for a segment.
uint32_t text_memory() {
    // The size is in bytes and covers all pages together. cell_at refuses offsets from here on,
    // pc_mode_info derives the page count from it, and a mode set blanks this much.
    switch (pc_machine.adapter) {
    case PcAdapter::mda:
    case PcAdapter::hercules: return 0x1000;
    case PcAdapter::cga: return 0x4000;
    default: return 0x8000;
    }
}

// Divided by the font height this gives the rows on screen: 400 / 16 = 25 or 400 / 8 = 50 on a
// VGA, 350 / 14 = 25 or 350 / 8 = 43 on an EGA.
int text_scan_lines() {
    return pc_is_vga() ? 400 : 350;
}

} // namespace

// set_mode relies on this to refuse a mode before it changes anything, so a mode listed here also
// needs a usable row in PARAMS.
bool pc_mode_supported(int mode) {
    switch (pc_machine.adapter) {
    case PcAdapter::mda:
    case PcAdapter::hercules: return mode == 7;
    case PcAdapter::ega_mono: return mode == 7 || mode == 0x0F;
    case PcAdapter::cga: return mode >= 0 && mode <= 6;
    case PcAdapter::ega:
        return (mode >= 0 && mode <= 6) || mode == 0x0D || mode == 0x0E || mode == 0x10;
    case PcAdapter::vga: return (mode >= 0 && mode <= 6) || (mode >= 0x0D && mode <= 0x13);
    }
    return false;
}

namespace {

uint16_t mode_segment(int mode) {
    return mode == 7 ? 0xB000 : (mode <= 6 ? 0xB800 : 0xA000);
}

} // namespace

// Turns a mode number into its row of PARAMS and then into sizes. The first choice is the 200-line
// row; later tests replace it with the row that fits the adapter. It describes the mode as freshly
// set: a font loaded afterwards changes only the BIOS data area.
PcModeInfo pc_mode_info(int mode) {
    PcModeInfo m{};
    m.text = mode <= 3 || mode == 7;
    m.mono = mode == 7 || mode == 0x0F;
    m.segment = mode_segment(mode);
    m.param_entry = -1;
    m.mode_control = mode <= 7 ? MODE_CONTROL[mode] : 0x29;
    int entry = mode <= 7 ? mode : -1;
    // For these two modes the row has the same number as the mode, since the reserved rows 8 to 12
    // fill the gap. The modes after them need explicit rows, for example 12h: 26 + (12h - 11h) =
    // 27.
    if (mode >= 0x0D && mode <= 0x0E) entry = mode;
    if (mode == 0x0F) entry = 17;
    if (mode == 0x10) entry = 18;
    if (mode >= 0x11 && mode <= 0x13) entry = 26 + (mode - 0x11);
    // Text modes on a colour EGA use the 350-line rows: mode 3 gives 19 + 3 = 22, 80 columns with
    // 14-line characters.
    if (mode <= 3 && pc_machine.adapter == PcAdapter::ega) entry = 19 + mode;
    // A VGA has one 400-line row for both 40-column modes and one for both 80-column modes, so
    // modes 2 and 3 share row 24 with 16-line characters.
    if (mode <= 3 && pc_is_vga()) entry = mode <= 1 ? 23 : 24;
    if (mode < 0 || mode > 0x13 || (entry >= 0 && PARAMS[entry].palette == nullptr)) {
        m.text = false;
        m.cols = 80;
        m.rows = 25;
        m.char_height = 8;
        m.pages = 1;
        return m;
    }
    const ParamEntry &e = PARAMS[entry];
    m.cols = e.cols;
    m.rows = e.rows_minus_1 + 1;
    m.char_height = e.char_height;
    m.page_length = e.page_length;
    // Stays -1 on the older cards, where build_rom_tables wrote no table; set_mode then loads no
    // palette from ROM.
    if (pc_is_ega_class()) m.param_entry = entry;
    if (pc_mono_adapter()) m.char_height = 14;
    if (pc_machine.adapter == PcAdapter::cga) m.char_height = 8;
    m.pages = 1;
    // The BIOS data area has cursor positions for eight pages, hence the cap. In mode 3 a CGA gets
    // 4000h / 1000h = 4 pages and a VGA 8; in mode 1 a VGA has room for 16 and still gets 8.
    if (m.text) m.pages = std::min<int>(8, static_cast<int>(text_memory() / m.page_length));
    return m;
}

PcCrtc *pc_active_crtc() {
    return pc_has_mono_crtc() ? &pc_machine.mono_crtc : &pc_machine.color_crtc;
}

// Copies page start and cursor from the BIOS data area to the CRT controller. Code that changes
// the active page, its start, the column count or the shown cursor must call this afterwards, or
// the display keeps the old place.
void pc_crtc_sync() {
    PcCrtc *c = pc_active_crtc();
    // The controller counts cells, the BIOS data area bytes. With page 1 starting at 1000h, start
    // is 800h; a cursor at row 2, column 5 of 80 columns then gives 800h + 165 = 8A5h, split into
    // 08h and A5h.
    uint16_t start = peekw(BDA_SEG, BDA_PAGE_START) / 2;
    int page = peekb(BDA_SEG, BDA_ACTIVE_PAGE) & 7;
    uint16_t pos = peekw(BDA_SEG, BDA_CURSOR_POS + 2 * page);
    auto at =
        static_cast<uint16_t>(start + (pos >> 8) * peekw(BDA_SEG, BDA_COLUMNS) + (pos & 0xFF));
    c->reg[0x0C] = static_cast<uint8_t>(start >> 8);
    c->reg[0x0D] = static_cast<uint8_t>(start);
    c->reg[0x0E] = static_cast<uint8_t>(at >> 8);
    c->reg[0x0F] = static_cast<uint8_t>(at);
}

namespace {

int char_height_now() {
    // An EGA or VGA can load another font without a mode set, so the current height has to come
    // from the BIOS data area; on the other cards the mode alone decides it.
    if (pc_is_ega_class()) return peekb(BDA_SEG, BDA_CHAR_HEIGHT);
    return pc_mode_info(peekb(BDA_SEG, BDA_VIDEO_MODE) & 0x7F).char_height;
}

// AH=01h: the BIOS keeps the caller's CX; the CRT controller gets the lines,
// scaled from an 8-line cell to the real one while an EGA/VGA emulates the
// colour card's cursor (bit 0 of 0040:0087h clear).
void set_cursor_shape(uint16_t cx) {
    // The unscaled value is stored, so that font() can pass it in again after a change of height.
    // Storing the scaled lines would scale them twice.
    pokew(BDA_SEG, BDA_CURSOR_END, cx);
    int top = cx >> 8;
    int bottom = cx & 0xFF;
    int h = char_height_now();
    bool emulate = pc_is_ega_class() && (peekb(BDA_SEG, BDA_EGA_CONTROL) & 1) == 0;
    // Scaling applies only to a shape meant for an 8-line cell. Lines of 8 and up are taken as
    // real ones, and a start with bits 60h set is a hidden cursor that must stay so.
    if (emulate && h > 8 && (top & 0x60) == 0 && top < 8 && bottom < 8) {
        // For 0607h in a 16-line cell the top becomes 6 * 16 / 8 = 12 and the bottom 8 * 16 / 8 -
        // 1 = 15; in a 14-line cell they become 10 and 13. Scaling bottom + 1 keeps a cursor on
        // the last line at the foot of the cell.
        top = top * h / 8;
        bottom = (bottom + 1) * h / 8 - 1;
    }
    PcCrtc *c = pc_active_crtc();
    c->reg[0x0A] = static_cast<uint8_t>(top & 0x7F);
    c->reg[0x0B] = static_cast<uint8_t>(bottom & 0x1F);
}

// Gives null for a cell beyond the adapter's text memory, so callers must test the result. Column
// and row are not checked against the screen: a column past the right edge lands in the next row.
uint8_t *cell_at(int page, int col, int row) {
    // Only the segment of the mode: this runs for every cell a scroll moves.
    const int mode = peekb(BDA_SEG, BDA_VIDEO_MODE) & 0x7F;
    // Page 1, row 2, column 5 with 80 columns and a page length of 1000h gives 1000h + 2 * 165 =
    // 114Ah.
    uint32_t offset = static_cast<uint32_t>(page) * peekw(BDA_SEG, BDA_PAGE_LENGTH) +
                      2u * static_cast<uint32_t>(row * peekw(BDA_SEG, BDA_COLUMNS) + col);
    if (offset >= text_memory()) return nullptr;
    return MK_FP(mode_segment(mode), static_cast<uint16_t>(offset));
}

bool text_mode_now() {
    return pc_mode_info(peekb(BDA_SEG, BDA_VIDEO_MODE) & 0x7F).text;
}

// Reads 17 bytes from `p`: the 16 colour registers, then the border.
void load_palette_bytes(const uint8_t *p) {
    std::memcpy(pc_machine.palette, p, 17);
}

void set_mode(uint8_t al) {
    // Bit 7 of the mode number asks to keep video memory. It is taken off before the mode is
    // looked up, so 83h sets mode 3 without clearing.
    bool keep = (al & 0x80) != 0;
    int mode = al & 0x7F;
    if (pc_mono_adapter()) mode = 7; // a monochrome card knows no other mode
    // Nothing has been written yet, so an unsupported mode leaves the current one fully in place.
    if (!pc_mode_supported(mode)) return;
    PcModeInfo m = pc_mode_info(mode);
    pokeb(BDA_SEG, BDA_VIDEO_MODE, static_cast<uint8_t>(mode));
    pokew(BDA_SEG, BDA_COLUMNS, static_cast<uint16_t>(m.cols));
    pokew(BDA_SEG, BDA_PAGE_LENGTH, static_cast<uint16_t>(m.page_length));
    pokew(BDA_SEG, BDA_PAGE_START, 0);
    for (int p = 0; p < 8; ++p)
        pokew(BDA_SEG, BDA_CURSOR_POS + 2 * p, 0);
    pokeb(BDA_SEG, BDA_ACTIVE_PAGE, 0);
    pokew(BDA_SEG, BDA_CRTC_PORT, pc_has_mono_crtc() ? 0x3B4 : 0x3D4);
    pokeb(BDA_SEG, BDA_MODE_CONTROL, m.mode_control);
    pokeb(BDA_SEG, BDA_CGA_PALETTE, mode == 6 ? 0x3F : 0x30);
    if (pc_is_ega_class()) {
        pokeb(BDA_SEG, BDA_ROWS, static_cast<uint8_t>(m.rows - 1));
        // Must be stored before set_cursor_shape runs at the end, which scales the default cursor
        // by this height.
        pokew(BDA_SEG, BDA_CHAR_HEIGHT, static_cast<uint16_t>(m.char_height));
        uint8_t ctl = peekb(BDA_SEG, BDA_EGA_CONTROL);
        // Bit 7 remembers that memory was kept; INT 10h AH=0Fh returns it together with the mode.
        // The other bits, cursor emulation among them, survive the mode set.
        pokeb(BDA_SEG, BDA_EGA_CONTROL, static_cast<uint8_t>(keep ? ctl | 0x80 : ctl & 0x7F));
        if (m.param_entry >= 0) {
            uint8_t pal[17];
            // Just 16 bytes: the next one in the table is the mode control value, which would
            // otherwise become the border colour.
            std::memcpy(pal, param_entry(m.param_entry) + PARAM_PALETTE, 16);
            pal[16] = 0;
            load_palette_bytes(pal);
        }
        pc_machine.refresh = true;
    }
    if (pc_has_mono_crtc())
        pc_machine.latch[0x3B8] = m.mode_control;
    else
        pc_machine.latch[0x3D8] = m.mode_control;
    if (!keep) {
        if (m.text) {
            // Two bytes a cell, so this blanks the text memory of all pages, with spaces in
            // attribute 07h.
            fill_cells(MK_FP(m.segment, 0), text_memory() / 2, 0x0720);
        } else {
            std::memset(MK_FP(m.segment, 0), 0, m.segment == 0xA000 ? 0x10000 : 0x4000);
        }
    }
    // Goes through the same path as AH=01h and so gets scaled as well. It writes only the two
    // shape registers; the sync after it sets page start and cursor place.
    set_cursor_shape(mode == 7 ? 0x0B0C : 0x0607);
    pc_crtc_sync();
}

// AH=06h/07h: scroll a window of the displayed page; 0 lines blanks it.
void scroll(bool up, REGS &r) {
    if (!text_mode_now()) return;
    int cols = peekw(BDA_SEG, BDA_COLUMNS);
    // Only an EGA or VGA keeps the row count in the BIOS data area; on the older cards text has 25
    // rows.
    int rows = pc_is_ega_class() ? peekb(BDA_SEG, BDA_ROWS) + 1 : 25;
    int top = r.h.ch, left = r.h.cl;
    // The lower right corner is cut to the screen, so a caller may pass a larger one. A window
    // whose upper left corner lies beyond that is empty and does nothing.
    int bottom = std::min<int>(r.h.dh, rows - 1), right = std::min<int>(r.h.dl, cols - 1);
    if (top > bottom || left > right) return;
    int height = bottom - top + 1;
    int lines = r.h.al == 0 || r.h.al > height ? height : r.h.al;
    int page = peekb(BDA_SEG, BDA_ACTIVE_PAGE);
    auto blank = static_cast<uint16_t>(0x20 | (r.h.bh << 8));
    const size_t width = static_cast<size_t>(right - left + 1);
    // Works from the edge the text moves towards, so that each source row is read before it is
    // overwritten. Scrolling rows 0 to 24 up by 2, row 22 takes row 24, while rows 23 and 24 would
    // need 25 and 26 and become blank.
    for (int i = 0; i < height; ++i) {
        int row = up ? top + i : bottom - i;
        int from = up ? row + lines : row - lines;
        bool inside = up ? from <= bottom : from >= top;
        uint8_t *dst = cell_at(page, left, row);
        uint8_t *src = inside ? cell_at(page, left, from) : nullptr;
        // A row wholly in the page's memory moves at once.
        if (dst != nullptr && cell_at(page, right, row) != nullptr &&
            (!inside || (src != nullptr && cell_at(page, right, from) != nullptr))) {
            if (src != nullptr)
                std::memmove(dst, src, 2 * width);
            else
                fill_cells(dst, width, blank);
            continue;
        }
        // Reached when a row runs past the end of text memory. Cells without memory are skipped,
        // and a cell whose source has none becomes blank.
        for (int c = left; c <= right; ++c) {
            dst = cell_at(page, c, row);
            if (dst == nullptr) continue;
            src = inside ? cell_at(page, c, from) : nullptr;
            put_cell(dst, src != nullptr ? get_cell(src) : blank);
        }
    }
}

// AH=0Eh, and the DOS console with `attr` >= 0: the character goes in with
// that attribute and a scroll blanks the new line in it.
void teletype(uint8_t ch, int attr) {
    int page = peekb(BDA_SEG, BDA_ACTIVE_PAGE) & 7;
    uint16_t pos = peekw(BDA_SEG, BDA_CURSOR_POS + 2 * page);
    int col = pos & 0xFF, row = pos >> 8;
    int cols = peekw(BDA_SEG, BDA_COLUMNS);
    int rows = pc_is_ega_class() ? peekb(BDA_SEG, BDA_ROWS) + 1 : 25;
    if (attr >= 0) {
        // The console writes at the cursor, kept on the page.
        col = std::min(col, cols - 1);
        row = std::min(row, rows - 1);
    }
    switch (ch) {
    case 0x07: break; // the bell is the console's business
    case 0x08:
        // Backspace only moves the cursor: the character stays, and column 0 does not go back to
        // the row above.
        if (col > 0) --col;
        break;
    case 0x0A: ++row; break;
    case 0x0D: col = 0; break;
    default:
        if (uint8_t *p = cell_at(page, col, row)) {
            if (attr >= 0)
                put_cell(p, static_cast<uint16_t>(attr << 8 | ch));
            else
                p[0] = ch;
        }
        // The wrap happens as soon as the last column is written, not at the next character, so
        // filling the bottom right cell scrolls at once.
        if (++col >= cols) {
            col = 0;
            ++row;
        }
    }
    if (row >= rows) {
        // Read before the scroll: without a given attribute the new line takes the one found on
        // the bottom row in the cursor's column.
        uint8_t *p = cell_at(page, col, rows - 1);
        // The zeroed record makes the upper left corner 0,0, so the window is the whole screen.
        REGS s{};
        s.h.al = 1;
        s.h.bh = attr >= 0 ? static_cast<uint8_t>(attr) : p != nullptr ? p[1] : 0x07;
        s.h.dh = static_cast<uint8_t>(rows - 1);
        s.h.dl = static_cast<uint8_t>(cols - 1);
        scroll(true, s);
        row = rows - 1;
    }
    pokew(BDA_SEG, BDA_CURSOR_POS + 2 * page, static_cast<uint16_t>(col | (row << 8)));
    pc_crtc_sync();
}

// AH=11h: the font calls of an EGA/VGA. 1130h gives the rows and the
// character height (ES of the font pointer only: the registers hold no BP);
// loading a ROM font into a text mode changes the rows to fit the scan lines.
void font(REGS &r, SREGS &s) {
    if (!pc_is_ega_class()) return;
    if (r.h.al == 0x30) {
        // With BH 0 the segment comes from interrupt vector 1Fh: its entry starts at 1Fh * 4 =
        // 7Ch, with the offset first and the segment at 7Eh.
        s.es = r.h.bh == 0 ? peekw(0, 0x1F * 4 + 2) : ROM_SEG;
        r.x.cx = peekw(BDA_SEG, BDA_CHAR_HEIGHT);
        r.h.dl = peekb(BDA_SEG, BDA_ROWS);
        return;
    }
    int height = 0;
    // Dropping bit 10h treats 11h, 12h and 14h like 01h, 02h and 04h.
    switch (r.h.al & 0xEF) {
    case 0x01: height = 14; break;
    case 0x02: height = 8; break;
    case 0x04: height = pc_is_vga() ? 16 : 0; break;
    default: return;
    }
    // Height is 0 for the 16-line font on an EGA, which has none; the screen then stays as it is.
    if (height == 0 || !text_mode_now()) return;
    int rows = text_scan_lines() / height;
    int cols = peekw(BDA_SEG, BDA_COLUMNS);
    pokeb(BDA_SEG, BDA_ROWS, static_cast<uint8_t>(rows - 1));
    pokew(BDA_SEG, BDA_CHAR_HEIGHT, static_cast<uint16_t>(height));
    // The exact size, without the rounding of the mode table: 80 columns by 50 rows gives 8000
    // bytes. Later page starts and cell offsets are computed from it.
    pokew(BDA_SEG, BDA_PAGE_LENGTH, static_cast<uint16_t>(cols * rows * 2));
    // Has to follow the new height, since the stored shape is scaled to the cell afresh.
    set_cursor_shape(peekw(BDA_SEG, BDA_CURSOR_END));
    pc_crtc_sync();
}

// AH=10h: the attribute controller's palette (EGA/VGA).
void palette(REGS &r, SREGS &s) {
    if (!pc_is_ega_class()) return;
    switch (r.h.al) {
    case 0x00:
        if (r.h.bl < 16) pc_machine.palette[r.h.bl] = r.h.bh;
        // BL 11h names the border, which sits at index 16 of the array. Values of BL that are
        // neither this nor below 16 change nothing.
        if (r.h.bl == 0x11) pc_machine.palette[16] = r.h.bh;
        break;
    case 0x01: pc_machine.palette[16] = r.h.bh; break;
    case 0x02:
        load_palette_bytes(MK_FP(s.es, r.x.dx));
        ++pc_machine.palette_loads;
        break;
    case 0x03: {
        uint8_t mc = peekb(BDA_SEG, BDA_MODE_CONTROL);
        // Bit 5 chooses what attribute bit 7 means: set, it blinks; clear, it gives a bright
        // background.
        pokeb(BDA_SEG, BDA_MODE_CONTROL,
              static_cast<uint8_t>(r.h.bl != 0 ? mc | 0x20 : mc & ~0x20));
        break;
    }
    case 0x09:
        // Writes 17 bytes to the caller's buffer. An EGA cannot read its palette back, so there
        // the buffer stays untouched.
        if (pc_is_vga()) std::memcpy(MK_FP(s.es, r.x.dx), pc_machine.palette, 17);
        break;
    default: break;
    }
}

// AH=12h: alternate select (EGA information; cursor emulation and screen
// refresh on a VGA).
void alternate_select(REGS &r) {
    if (!pc_is_ega_class()) return;
    switch (r.h.bl) {
    case 0x10: {
        uint8_t ctl = peekb(BDA_SEG, BDA_EGA_CONTROL);
        uint8_t sw = peekb(BDA_SEG, BDA_EGA_SWITCHES);
        // The answers come from the bytes set at power-on. A control byte of 60h gives BH 0
        // (colour) and BL 3 (256K); 62h gives BH 1 (monochrome).
        r.h.bh = (ctl >> 1) & 1;
        r.h.bl = (ctl >> 5) & 3;
        r.h.ch = sw >> 4;
        r.h.cl = sw & 0x0F;
        break;
    }
    case 0x34:
        if (!pc_is_vga() || r.h.al > 1) return;
        // AL 0 turns cursor emulation on and 1 turns it off, as bit 0 clear means on. The cursor
        // now shown keeps its lines until a shape is next set.
        pokeb(BDA_SEG, BDA_EGA_CONTROL,
              static_cast<uint8_t>((peekb(BDA_SEG, BDA_EGA_CONTROL) & ~1) | r.h.al));
        // AL 12h tells the caller that the function exists; the early returns leave AL as it came.
        r.h.al = 0x12;
        break;
    case 0x36:
        if (!pc_is_vga() || r.h.al > 1) return;
        pc_machine.refresh = r.h.al == 0;
        r.h.al = 0x12;
        break;
    default: break;
    }
}

// AX=1A00h/1A01h: display combination (VGA BIOS only).
void display_combination(REGS &r) {
    if (!pc_is_vga()) return;
    if (r.h.al == 0x00) {
        // A negative override means the adapter's own code. Setting codes through AL 01h stores 0
        // to 255, so that call cannot bring the own code back.
        r.h.bl = static_cast<uint8_t>(pc_machine.dcc_active >= 0 ? pc_machine.dcc_active : 0x08);
        r.h.bh = static_cast<uint8_t>(pc_machine.dcc_alternate >= 0 ? pc_machine.dcc_alternate : 0);
        r.h.al = 0x1A;
    } else if (r.h.al == 0x01) {
        pc_machine.dcc_active = r.h.bl;
        pc_machine.dcc_alternate = r.h.bh;
        r.h.al = 0x1A;
    }
}

} // namespace

void pc_video_power_on() {
    auto a = pc_machine.adapter;
    // Equipment word: initial video mode 80x25 colour (10b) or monochrome (11b).
    uint16_t equipment = peekw(BDA_SEG, BDA_EQUIPMENT) & ~0x30;
    equipment |= pc_has_mono_crtc() ? 0x30 : 0x20;
    pokew(BDA_SEG, BDA_EQUIPMENT, equipment);
    if (pc_is_ega_class()) {
        // 256K of memory, cursor emulation on, the EGA/VGA active; the
        // switches say enhanced colour display, or monochrome.
        pokeb(BDA_SEG, BDA_EGA_CONTROL, a == PcAdapter::ega_mono ? 0x62 : 0x60);
        pokeb(BDA_SEG, BDA_EGA_SWITCHES, a == PcAdapter::ega_mono ? 0x0B : 0x09);
        if (a == PcAdapter::vga) {
            pokeb(BDA_SEG, BDA_VGA_FLAGS, 0x11);
            pokeb(BDA_SEG, BDA_DCC_INDEX, 0x0B);
        }
    }
    // The order matters: set_mode needs the ROM tables for its palette and the control byte above
    // for cursor emulation.
    build_rom_tables();
    set_mode(pc_has_mono_crtc() ? 7 : 3);
}

void pc_video_int(REGS &r, SREGS &s) {
    switch (r.h.ah) {
    case 0x00: set_mode(r.h.al); break;
    case 0x01: set_cursor_shape(r.x.cx); break;
    case 0x02:
        // Only eight positions exist, so a higher page is ignored rather than written into the
        // bytes behind them. For a page not shown the position is just stored and reaches the
        // controller when AH=05h selects that page.
        if (r.h.bh < 8) {
            pokew(BDA_SEG, BDA_CURSOR_POS + 2 * r.h.bh, r.x.dx);
            if (r.h.bh == peekb(BDA_SEG, BDA_ACTIVE_PAGE)) pc_crtc_sync();
        }
        break;
    case 0x03:
        r.x.dx = peekw(BDA_SEG, BDA_CURSOR_POS + 2 * (r.h.bh & 7));
        r.x.cx = peekw(BDA_SEG, BDA_CURSOR_END);
        break;
    case 0x05: {
        PcModeInfo m = pc_mode_info(peekb(BDA_SEG, BDA_VIDEO_MODE) & 0x7F);
        // A page the mode does not have leaves the current page on display.
        if (r.h.al >= m.pages) break;
        pokeb(BDA_SEG, BDA_ACTIVE_PAGE, r.h.al);
        pokew(BDA_SEG, BDA_PAGE_START,
              static_cast<uint16_t>(r.h.al * peekw(BDA_SEG, BDA_PAGE_LENGTH)));
        pc_crtc_sync();
        break;
    }
    case 0x06: scroll(true, r); break;
    case 0x07: scroll(false, r); break;
    case 0x08: {
        uint16_t pos = peekw(BDA_SEG, BDA_CURSOR_POS + 2 * (r.h.bh & 7));
        uint8_t *p = text_mode_now() ? cell_at(r.h.bh & 7, pos & 0xFF, pos >> 8) : nullptr;
        r.x.ax = p != nullptr ? get_cell(p) : 0;
        break;
    }
    case 0x09:
    case 0x0A: {
        if (!text_mode_now()) break;
        uint16_t pos = peekw(BDA_SEG, BDA_CURSOR_POS + 2 * (r.h.bh & 7));
        uint8_t *p = cell_at(r.h.bh & 7, pos & 0xFF, pos >> 8);
        uint8_t *end =
            MK_FP(pc_mode_info(peekb(BDA_SEG, BDA_VIDEO_MODE) & 0x7F).segment, 0) + text_memory();
        // Runs on over row ends without moving the cursor, and stops at the end of text memory
        // however large CX is. A count of 0 writes nothing.
        for (unsigned n = r.x.cx; p != nullptr && n > 0 && p < end; --n, p += 2) {
            p[0] = r.h.al;
            if (r.h.ah == 0x09) p[1] = r.h.bl;
        }
        break;
    }
    case 0x0E: teletype(r.h.al, -1); break;
    case 0x0F: {
        uint8_t mode = peekb(BDA_SEG, BDA_VIDEO_MODE);
        // Mode 3 set as 83h is therefore reported as 83h.
        if (pc_is_ega_class()) mode |= peekb(BDA_SEG, BDA_EGA_CONTROL) & 0x80;
        r.h.al = mode;
        r.h.ah = static_cast<uint8_t>(peekw(BDA_SEG, BDA_COLUMNS));
        r.h.bh = peekb(BDA_SEG, BDA_ACTIVE_PAGE);
        break;
    }
    case 0x10: palette(r, s); break;
    case 0x11: font(r, s); break;
    case 0x12: alternate_select(r); break;
    case 0x1A: display_combination(r); break;
    default: break; // functions this BIOS lacks leave the registers alone
    }
}

void pc_console_put(uint8_t ch, uint8_t attr) {
    pc_ensure_machine();
    // The attribute is 0 to 255 here, never negative, so teletype writes it with the character and
    // first brings the cursor onto the page.
    if (text_mode_now()) teletype(ch, attr);
}
