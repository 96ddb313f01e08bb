// Which display adapters are installed and which one drives the display.
#include "pc/machine/bios.h"
#include "pc/machine/memory.h"
#include "window/video.h"

// Records which adapters are present and which one is active in globals shared with other code,
// such as adjust_cursor_size_. get_video_adapter asks the video BIOS first and probes controller
// ports only where its answers leave room for an older card. The video mode decides last, when
// neither EGA nor VGA is active.
ADAPTER mda, cga, vga, hga;
EGA_ADAPTER ega;

// A 6845-style CRT controller answers when its cursor location register
// keeps a value written to it; the old value goes back afterwards.
static int crtc_answers(unsigned index_port) {
    // The data port lies one above the index port. Register 0Fh stays selected, so the later reads
    // and writes all reach it.
    outportb(index_port, 0x0F);
    uint8_t kept = inportb(index_port + 1);
    outportb(index_port + 1, 0x64);
    int present = inportb(index_port + 1) == 0x64;
    if (present) outportb(index_port + 1, kept);
    return present;
}

static int vga_class(uint8_t code) {
    return code == 7 || code == 8 || code == 0x0B || code == 0x0C;
}

void get_video_adapter() {
    vga.active = ega.active = cga.active = hga.active = mda.active = 0;

    REGS r{};
    r.x.ax = 0x1A00;
    int86(0x10, &r, &r);
    // A BIOS that knows this call returns 1Ah in AL; otherwise BL and BH carry no adapter codes.
    if (r.h.al != 0x1A) {
        vga.present = vga.active = 0;
    } else {
        vga.present = 1;
        mda.present = mda.active = 0;
        cga.present = cga.active = 0;
        ega.present = ega.active = 0;
        uint8_t active = r.h.bl, alternate = r.h.bh;
        switch (active) {
        case 1: mda.present = mda.active = 1; break;
        case 2: cga.present = cga.active = 1; break;
        case 4:
        case 5: ega.present = ega.active = 1; break;
        default:
            if (vga_class(active)) vga.active = 1;
        }
        // The second adapter is installed but does not drive the display, so it is marked present
        // and not active.
        switch (alternate) {
        case 1:
            mda.present = 1;
            mda.active = 0;
            break;
        case 2:
            cga.present = 1;
            cga.active = 0;
            break;
        case 4:
        case 5:
            ega.present = 1;
            ega.active = 0;
            break;
        default:
            if (vga_class(alternate)) vga.active = 0;
        }
    }

    r = REGS{};
    r.h.ah = 0x12;
    r.h.bl = 0x10;
    int86(0x10, &r, &r);
    // BL comes back unchanged when no EGA BIOS answers. A VGA answers too, hence the test before
    // ega.present is set.
    if (r.h.bl == 0x10)
        ega.present = 0;
    else if (!vga.present)
        ega.present = 1;

    if (ega.present || vga.present) {
        video.ega_color = r.h.bh == 0;
        if (video.ega_color) video.enhanced = r.h.cl == 3 || r.h.cl == 9;
        if (peekb(0x40, 0x87) & 0x08)
            ega.active = 0; // the EGA is not the active display
        else if (!vga.active)
            ega.active = 1;
        if (vga.active || ega.active) video.ega_vga = 1;
    }

    // Leave the ports of an EGA that drives a monochrome display alone.
    if (!vga.present && (video.ega_color || !ega.present)) mda.present = crtc_answers(0x3B4);
    // A Hercules card also answers at 3B4h, so it is first found as an MDA and then reclassified.
    if (mda.present && hercules_present()) {
        mda.present = mda.active = 0;
        hga.present = 1;
    }
    // An EGA in colour uses 3D4h itself, and its answer would pass for a CGA.
    if (!vga.present && (!video.ega_color || !ega.present)) cga.present = crtc_answers(0x3D4);

    if (!ega.active && !vga.active) {
        if (video_mode(-1) == 7) {
            if (hga.present)
                hga.active = 1;
            else
                mda.active = 1;
        } else {
            cga.active = 1;
        }
    }
}
