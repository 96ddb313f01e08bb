#include "run/bags.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/config.h"
#include "messages/messages.h"
#include "pc/child.h"
#include "pc/console.h"
#include "pc/dos.h"
#include "pc/dos_exec.h"
#include "pc/run_signals.h"
#include "run/callblock.h"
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

void write_log_line(DOSFILE *f, const NODE_ENTRY &e) {
    dos_fprintf(f, "%c%c%c/%c%c%c %.02d:%.02d-%.02d:%.02d \n", e.net[0], e.net[1], e.net[2],
                e.node[0], e.node[1], e.node[2], start.ti_hour, start.ti_min, end.ti_hour,
                end.ti_min);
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

    dosdate_t today;
    dos_getdate(&today);
    // The block first: the run's log is replaced only when both can be
    // written, and then by a new file put in its place whole, so a kill at
    // any moment leaves the old log or the new one.
    DosFile DATFILE = open_block();
    const std::string log_path = VARS.GTP + "GTNETDAY.LOG";
    const std::string temp_path = VARS.GTP + "$$RPAB$$.$$$";
    if (dos_exists(log_path) && !DosFile(dos_fopen(log_path, "rb"))) {
        const int e = errno;
        DATFILE.reset();
        errno = e;
        error_opening(log_path);
    }
    DosFile NETFILE(dos_fopen(temp_path, "wt"));
    if (!NETFILE) {
        const int e = errno;
        DATFILE.reset();
        errno = e;
        error_opening(log_path);
    }
    dos_fputs("CALL WINDOWS\n", DATFILE.get());
    // Two digits of the year, also past 1999.
    dos_fprintf(NETFILE.get(), "%.2d-%.2d-%.2d\n", today.month, today.day,
                (today.year - 1900) % 100);

    for (int k = 0; k < 40; ++k) {
        const NODE_ENTRY &e = CONFIG.NODE[k];
        if (e.net[0] == ' ' || VARS.USED[k] != 1) continue;
        if (VARS.ABSOLUTE[k] == 1 && bag_for("", e.net, e.node)) {
            write_run_node_line(DATFILE.get(), e);
            ++ABS_NODE;
        } else {
            write_log_line(NETFILE.get(), e);
        }
    }
    write_block_end(DATFILE.get(), ABS_NODE);
    close_block(DATFILE);
    if (put_in_place(NETFILE.release(), temp_path, log_path) != 0) write_failed(log_path);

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
