/*
 * Previews a run by calling the run's own helpers and turning their results into terminal text.
 * Inside plan_text the order matters: figure_times fills the closing times, first_rte then settles
 * VARS.PRIORITY, and the later parts read both. plan_needs looks up the programs and the mail
 * drive and reports a fatal lack through its code pointer. print_plan joins the two texts and
 * returns that code. Paths and file bytes pass through shown on their way out.
 */
#include "run/plan.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "config/config.h"
#include "pc/exec/child.h"
#include "pc/machine/cp437.h"
#include "pc/dos/dos.h"
#include "pc/exec/dos_exec.h"
#include "run/address.h"
#include "run/bags.h"
#include "run/callblock.h"
#include "run/gunpak.h"
#include "run/mdriver.h"
#include "run/route.h"
#include "run/times.h"

namespace {

std::string hhmm(int h, int m) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d", h, m);
    return buf;
}

// Text as a DOS text file holds it: CR LF line ends.
std::string dos_bytes(const std::string &text) {
    std::string bytes;
    for (char c : text) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    return bytes;
}

// File bytes for the screen: CR LF as a line end, other control bytes and
// bytes past ASCII as their code page 437 glyphs, so that nothing in a
// routing file reaches the terminal as a control sequence.
std::string shown(const std::string &bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        // A CR is dropped only when an LF follows, so "A\r\nB" comes out as "A\nB" plus the
        // closing line end; a lone CR goes on to the glyph branch.
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        if (c == '\n' || c == '\t' || (c >= 0x20 && c < 0x7F)) {
            out += static_cast<char>(c);
        } else {
            char u[4];
            // The return value is the number of bytes to append; u is not read as a terminated
            // string.
            out.append(u, static_cast<size_t>(cp437_utf8(c, u)));
        }
    }
    // Non-empty text is sure to end its line, so callers can join parts without checking. Empty
    // text stays empty.
    if (!out.empty() && out.back() != '\n') out += '\n';
    return out;
}

// The block chk_allcalled writes before the first start in reconsolidation
// mode: the day's log has just been set aside, so it lists no node and every
// tagged node of the priority is written, its window running to `end`.
std::string first_recon_block() {
    std::string text = "CALL WINDOWS\n";
    int lines = 0;
    for (int k = 0; k < 40; ++k) {
        NODE_ENTRY &e = CONFIG.NODE[k];
        // VARS.PRIORITY must already be the one first_rte settled on, so this block can only be
        // built after that call.
        if (!tagged_node(k) || fix_priority(e) != VARS.PRIORITY) continue;
        text += run_node_line_text(e);
        ++lines;
    }
    return text + block_end_text(lines);
}

std::string node_text(const NODE_ENTRY &e) {
    // modifiers is a fixed-width field, so the length is given explicitly. NUL bytes in it become
    // blanks, which keeps the width and stops shown from treating them as control bytes.
    std::string mods(e.modifiers, sizeof e.modifiers);
    for (char &c : mods)
        if (c == '\0') c = ' ';
    return shown(node_address(e) + " " + mods + "\n");
}

} // namespace

std::string plan_text() {
    figure_times();
    const std::string first = first_rte();
    const bool recon = cfg_yes(CONFIG.DO_RECON);
    // The argument text is built before the block is cut down, as the run
    // builds it.
    const std::string args = mdriver_args(recon);
    // Converted before the overlay below, because the overlay counts bytes of the DOS file, where
    // a line end takes two.
    std::string dat = dos_bytes(first);
    if (recon) {
        const std::string block = dos_bytes(first_recon_block());
        // Lays the block over the front of the text: a block of 200 bytes on a text of 900
        // replaces bytes 0 to 199 and leaves the other 700 as they are. A block longer than the
        // text replaces all of it.
        dat.replace(0, std::min(block.size(), dat.size()), block);
    }

    std::string out = "Plan for configuration " + std::to_string(CNF_NUM) + ": start " +
                      hhmm(start.ti_hour, start.ti_min) + ", the run ends by " +
                      hhmm(end.ti_hour, end.ti_min) + "\n";
    out += recon ? "Reconsolidation: MDRIVER again while nodes of a priority are missing, "
                   "G_UNPAK.BAT after mail, absolute calling last\n"
                 : "Plain: one MDRIVER start per priority, no absolute calling\n";
    // The raw priority can be compared here because figure_times and first_rte have already forced
    // each entry into '1' to '9' through fix_priority. A priority without a tagged node gets no
    // heading.
    for (char p = '1'; p <= '9'; ++p) {
        std::string nodes;
        for (int k = 0; k < 40; ++k)
            if (tagged_node(k) && CONFIG.NODE[k].priority == p)
                nodes += "  " + node_text(CONFIG.NODE[k]);
        if (nodes.empty()) continue;
        // An empty string means that no closing time was worked out for this priority, so the
        // window is named in words.
        const char *closing = closing_time(p);
        out += std::string("Priority ") + p + ", call window " +
               (*closing ? hhmm(start.ti_hour, start.ti_min) + "-" + closing
                         : std::string("without a closing time")) +
               ":\n" + nodes;
    }
    std::string absolute;
    for (int k = 0; k < 40; ++k) {
        const NODE_ENTRY &e = CONFIG.NODE[k];
        if (!tagged_node(k) || VARS.ABSOLUTE[k] != 1) continue;
        absolute += shown("  " + node_address(e) +
                          (bag_waiting(e.net, e.node) ? ": a bag waits\n" : ": no bag waits\n"));
    }
    if (!absolute.empty())
        out += std::string(recon ? "Absolute nodes, called again after the last priority while "
                                   "a bag waits:\n"
                                 : "Absolute nodes (not called again in plain mode):\n") +
               absolute;
    out += "--- rushpoll.dat at the first MDRIVER start ---\n" + shown(dat) +
           "--- end of rushpoll.dat ---\n";
    out += "First MDRIVER start: " +
           shown(VARS.GTP + cfg_name(CONFIG.MDRIVER, sizeof CONFIG.MDRIVER) + args);
    return out;
}

namespace {

// A program the run starts: where it is, or why it cannot start.
std::string program_line(const char *what, const std::string &path, bool fatal, int *code) {
    const std::string host = dos_host_path(path);
    const std::string why = dos_spawn_check(path);
    if (why.empty()) return std::string(what) + ": " + shown(host);
    // Only a fatal lack sets the code, and nothing here sets it back, so a 3 from one program
    // survives the checks of the next.
    if (fatal) *code = 3;
    return std::string(what) + " cannot start: " +
           shown((host.empty() ? path : host) + ": " + why +
                 (fatal ? "; the run would end there with exit code 3" : ""));
}

// Decides by elimination: a name that exists but cannot be opened as a file is taken for a
// directory.
bool dos_dir_exists(const std::string &dos_path) {
    if (!dos_exists(dos_path)) return false;
    DosFile f(dos_fopen(dos_path, "rb"));
    return !f;
}

} // namespace

std::string plan_needs(int *code) {
    std::string out;
    out += program_line("MDRIVER", VARS.GTP + cfg_name(CONFIG.MDRIVER, sizeof CONFIG.MDRIVER), true,
                        code);
    if (cfg_yes(CONFIG.DO_MDIST))
        out += program_line("MDIST (when mail came in)",
                            VARS.GTP + cfg_name(CONFIG.MDIST, sizeof CONFIG.MDIST), true, code);
    else
        out += "MDIST: not run (DO_MDIST is not Y)\n";
    if (cfg_yes(CONFIG.DO_RECON)) {
        std::vector<std::string> looked;
        // looked collects the places searched, for the message. Neither outcome here can change
        // the exit code, as program_line gets false for fatal.
        const std::string found = find_gunpak(&looked);
        if (found.empty()) {
            out += shown("G_UNPAK.BAT (after mail): not found (looked in " + gunpak_places(looked) +
                         "); the run goes on without it\n");
        } else {
            out += program_line("G_UNPAK.BAT (after mail)", found, false, code);
        }
    }
    // The cast keeps toupper defined for bytes above 127. A 'd' gives 'D' and so drive 3; anything
    // but a letter falls back to the current drive.
    const int letter = std::toupper(static_cast<unsigned char>(CONFIG.MAIL_DISK[0]));
    const int drive = letter >= 'A' && letter <= 'Z' ? letter - 'A' : dos_getdisk();
    const char name[2] = {static_cast<char>('A' + drive), 0};
    const std::string root = dos_drive_root(drive);
    // Only the presence of the variable is tested, for the remark in the output; the root shown
    // comes from dos_drive_root.
    const bool mapped = dos_getenv((std::string("RUSHPOLL_DRIVE_") + name).c_str()) != nullptr;
    std::string dirs;
    for (const char *dir : {"MAILIN", "MAILOUT"})
        dirs += std::string(", ") + dir +
                (dos_dir_exists(std::string(name) + ":\\" + dir) ? " is there" : " is missing");
    out += shown(std::string("Mail drive ") + name + ": " + root +
                 (mapped ? " (RUSHPOLL_DRIVE_" + std::string(name) + ")"
                         : " (RUSHPOLL_DRIVE_" + std::string(name) + " is not set)") +
                 dirs + "\n");
    return out;
}

// Prints nothing of the plan until both parts are built, so an end of the program inside plan_text
// leaves no half plan behind.
int print_plan() {
    std::string text = plan_text();
    int code = 0;
    text += plan_needs(&code);
    std::fputs(text.c_str(), stdout);
    const int limit = child_limit_minutes();
    if (limit > 0)
        std::printf("Children are ended %d minute%s after the run's end\n", limit,
                    limit == 1 ? "" : "s");
    else
        std::printf("Children are not ended after the run's end\n");
    std::fflush(stdout);
    return code;
}
