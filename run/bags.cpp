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
#include "pc/exec/child.h"
#include "pc/dos/console.h"
#include "pc/dos/dos.h"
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

// "\MAILOUT\G0???456.123" for node 456 of net 123, after `prefix`.
bool bag_for(const std::string &prefix, const char *net, const char *node) {
    for (const char *kind : {"G0", "B0"}) {
        char name[16];
        std::snprintf(name, sizeof name, "%s???%c%c%c.%c%c%c", kind, node[0], node[1], node[2],
                      net[0], net[1], net[2]);
        if (found(prefix + "\\MAILOUT\\" + name)) return true;
    }
    return false;
}

} // namespace

void set_mail_drive() {
    const int letter = std::toupper(static_cast<unsigned char>(CONFIG.MAIL_DISK[0]));
    if (letter >= 'A' && letter <= 'Z') dos_setdisk(letter - 'A');
}

int bag_waiting(const char *net, const char *node) {
    return bag_for(cfg_name(CONFIG.MAIL_DISK, sizeof CONFIG.MAIL_DISK) + ":", net, node) ? 1 : 0;
}

int chk_4_bag_node(const char *net, const char *node, int count) {
    if (count < 0 || count >= 40) return 0;
    BAGAVAIL[count] = net[0] == ' ' ? 0 : static_cast<int16_t>(bag_waiting(net, node));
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
    for (int k = 0; k < 40; ++k) {
        const NODE_ENTRY &e = CONFIG.NODE[k];
        if (e.net[0] == ' ' || VARS.USED[k] != 1) continue;
        if (VARS.ABSOLUTE[k] == 1 && bag_for("", e.net, e.node)) {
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
    if (REC_BAG == 1 || found("\\MAILIN\\G0*.*") || found("\\MAILIN\\B0*.*")) {
        const std::string name = cfg_name(CONFIG.MDIST, sizeof CONFIG.MDIST);
        child_label(name);
        const int ret = dos_spawn(MDIST, MDIST, "");
        run_signals_check();
        if (ret > 0) report_unexpected(name, ret);
        if (ret < 0)
            cannot_execute(
                "\n\n\r Unable to Execute %s\n\n\r",
                upper(std::string(CONFIG.MDIST, strnlen(CONFIG.MDIST, sizeof CONFIG.MDIST))),
                MDIST);
        ++TALLY.mdist;
    }
    return 0;
}
