#include "run/bags.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "config/config.h"
#include "messages/messages.h"
#include "pc/dos/console.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_names.h"
#include "pc/exec/child.h"
#include "pc/exec/dos_exec.h"
#include "pc/exec/run_signals.h"
#include "run/address.h"
#include "run/callblock.h"
#include "run/daylog.h"
#include "run/files.h"
#include "run/report.h"
#include "run/tally.h"

namespace {

bool found(const std::string &pattern) {
    ffblk blk;
    return dos_findfirst(pattern, &blk) == 0;
}

// "G0???456.123" for node 456 of net 123.
std::string bag_name(const char *kind, const char *net, const char *node) {
    char name[16];
    std::snprintf(name, sizeof name, "%s???%c%c%c.%c%c%c", kind, node[0], node[1], node[2], net[0],
                  net[1], net[2]);
    return name;
}

// A G0 bag, then a B0 one, in `mailout` ("\MAILOUT\" after a drive or none).
bool bag_for(const std::string &mailout, const char *net, const char *node) {
    for (const char *kind : {"G0", "B0"})
        if (found(mailout + bag_name(kind, net, node))) return true;
    return false;
}

// The same question answered from a listing of that directory.
bool bag_listed(DOS_LISTING *l, const char *net, const char *node) {
    for (const char *kind : {"G0", "B0"})
        if (dos_list_has(l, bag_name(kind, net, node))) return true;
    return false;
}

std::string named_mailout(const char (&disk)[2]) {
    return cfg_name(disk, sizeof disk) + ":\\MAILOUT\\";
}

std::string named_mailout() {
    return named_mailout(CONFIG.MAIL_DISK);
}

// A G0 or B0 bag in \MAILIN of the current drive: one read for both.
bool mail_in() {
    DosListing mailin = dos_listing();
    dos_list(mailin.get(), "\\MAILIN\\");
    return dos_list_has(mailin.get(), "G0*.*") || dos_list_has(mailin.get(), "B0*.*");
}

// The node list's listing and the directory it was brought up to date for.
DosListing g_marks;
std::string g_marks_dir;

} // namespace

void set_mail_drive() {
    const int letter = std::toupper(static_cast<unsigned char>(CONFIG.MAIL_DISK[0]));
    if (letter >= 'A' && letter <= 'Z') dos_setdisk(letter - 'A');
}

int bag_waiting(const char *net, const char *node) {
    return bag_for(named_mailout(), net, node) ? 1 : 0;
}

void bag_marks_look() {
    if (!g_marks) g_marks = dos_listing();
    g_marks_dir = named_mailout();
    dos_list(g_marks.get(), g_marks_dir);
}

void bag_marks_ahead() {
    char disk[2];
    if (!cfg_peek_mail_disk(disk)) return;
    g_marks = dos_listing();
    g_marks_dir = named_mailout(disk);
    dos_list_ahead(g_marks.get(), g_marks_dir);
}

void bag_marks_forget() {
    g_marks.reset();
    g_marks_dir.clear();
}

int chk_4_bag_node(const char *net, const char *node, int count) {
    if (count < 0 || count >= 40) return 0;
    if (net[0] == ' ') {
        BAGAVAIL[count] = 0;
        return 0;
    }
    if (!g_marks || g_marks_dir != named_mailout()) bag_marks_look();
    BAGAVAIL[count] = bag_listed(g_marks.get(), net, node) ? 1 : 0;
    return 0;
}

int chk_absolute() {
    int ABS_NODE = 0;
    ABS_CALLING = 1;
    con_clrscr();
    info_window(3);

    // The log stays as MDRIVER wrote it: what the next pass of
    // chk_allcalled takes as done is kept in memory. The block is written
    // only when the log could be measured.
    DosFile DATFILE = open_block();
    std::string lines;
    std::vector<std::string> done;
    // Read at the first absolute node, after the MDRIVER run that may have
    // sent the bags.
    DosListing mailout;
    const auto bag_out = [&](const NODE_ENTRY &e) {
        if (!mailout) {
            mailout = dos_listing();
            dos_list(mailout.get(), "\\MAILOUT\\");
        }
        return bag_listed(mailout.get(), e.net, e.node);
    };
    for (int k = 0; k < 40; ++k) {
        const NODE_ENTRY &e = CONFIG.NODE[k];
        if (e.net[0] == ' ' || VARS.USED[k] != 1) continue;
        if (VARS.ABSOLUTE[k] == 1 && bag_out(e)) {
            lines += run_node_line_text(e);
            ++ABS_NODE;
        } else {
            done.push_back(node_address(e));
        }
    }
    absolute_done(std::move(done));
    dos_fputs("CALL WINDOWS\n", DATFILE.get());
    dos_fputs(lines.c_str(), DATFILE.get());
    write_block_end(DATFILE.get(), ABS_NODE);
    close_block(DATFILE);

    if (ABS_NODE > 0) return info_window(4) == 1 ? 1 : 0;
    return 1;
}

int run_mdist() {
    set_mail_drive();
    const std::string MDIST = VARS.GTP + cfg_name(CONFIG.MDIST, sizeof CONFIG.MDIST);
    if (!cfg_yes(CONFIG.DO_MDIST)) return 0;
    if (REC_BAG == 1 || mail_in()) {
        const std::string name = cfg_name(CONFIG.MDIST, sizeof CONFIG.MDIST);
        child_label(name);
        const int ret = dos_spawn(MDIST, MDIST, "");
        run_signals_check();
        if (ret > 0) report_unexpected(name, ret);
        if (ret < 0)
            cannot_execute(
                "\n\n\r Unable to Execute %s\n\n\r",
                dos_upper(std::string(CONFIG.MDIST, strnlen(CONFIG.MDIST, sizeof CONFIG.MDIST))),
                MDIST);
        ++TALLY.mdist;
    }
    return 0;
}
