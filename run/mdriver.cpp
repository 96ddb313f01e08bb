#include "run/mdriver.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "config/config.h"
#include "messages/messages.h"
#include "pc/console.h"
#include "pc/dos.h"
#include "pc/dos_exec.h"
#include "pc/run_signals.h"
#include "run/bags.h"
#include "run/callblock.h"
#include "run/daylog.h"
#include "run/files.h"
#include "run/gunpak.h"
#include "run/report.h"
#include "run/tally.h"
#include "run/times.h"

namespace {

bool passed(const TIME_OF_DAY &now, int h, int m) {
    return now.ti_hour > h || (now.ti_hour == h && now.ti_min > m);
}

// The two checks after MDRIVER returns: the whole run's time (message 6,
// the program ends), then the priority's own (message 9; true).
bool times_up(bool check_priority) {
    TIME_OF_DAY now;
    gettime(&now);
    if (passed(now, end.ti_hour, end.ti_min)) {
        report_time_up();
        info_window(6);
        dos_exit(0);
    }
    if (!check_priority) return false;
    int h = 0, m = 0;
    // An empty closing time sets no limit of the priority's own.
    if (std::sscanf(closing_time(VARS.PRIORITY), "%2d:%2d", &h, &m) != 2) return false;
    if (!passed(now, h, m)) return false;
    info_window(9);
    return true;
}

std::string field_text(const char *field, size_t size) {
    return std::string(field, strnlen(field, size));
}

int start_mdriver(const std::string &MDRIV, const std::string &driv_line, const char *fmt,
                  const std::string &name) {
    const int ret = dos_spawn(MDRIV, MDRIV, driv_line);
    run_signals_check();
    if (ret < 0) cannot_execute(fmt, name, MDRIV);
    report_mdriver();
    return ret;
}

void recon_loop(const std::string &MDRIV) {
    const std::string name = upper(field_text(CONFIG.MDRIVER, sizeof CONFIG.MDRIVER));
    int ret = 255;
    while (ret == 255) {
        const std::string driv_line = mdriver_args(true);
        if (chk_allcalled() == 1) {
            report_all_reached();
            break;
        }
        ret = start_mdriver(MDRIV, driv_line, "\n\n\r Unable to Execute %s\n\n\r", name);
        if (times_up(true)) ret = 0;
        if (ret == 255) {
            REC_BAG = 1;
            if (run_gunpak() >= 0) ++TALLY.gunpak;
            run_signals_check();
            times_up(false);
            ret = chk_allcalled();
            if (ret == 0) ret = 255;
        }
        if (ret != 255) {
            if (VARS.PRIORITY >= VARS.PRIORITY_DEPTH) {
                ret = 0;
            } else {
                do {
                    ++VARS.PRIORITY;
                    ret = edit_level();
                } while (ret <= 0 && VARS.PRIORITY <= VARS.PRIORITY_DEPTH);
                if (ret != 0) ret = 255;
            }
            if (ret == 0) {
                ret = chk_absolute();
                con_clrscr();
                if (ret == 0)
                    ret = 255;
                else
                    report_calling_done();
            }
        }
    }
}

void plain_loop(const std::string &MDRIV) {
    const std::string name = field_text(CONFIG.MDRIVER, sizeof CONFIG.MDRIVER);
    while (VARS.PRIORITY <= VARS.PRIORITY_DEPTH) {
        const std::string driv_line = mdriver_args(false);
        start_mdriver(MDRIV, driv_line, "\a\r\n\nUnable to Execute %s\r\n\n", name);
        times_up(true);
        while (VARS.PRIORITY <= VARS.PRIORITY_DEPTH) {
            ++VARS.PRIORITY;
            if (VARS.PRIORITY > VARS.PRIORITY_DEPTH) break;
            if (edit_level() > 0) break;
        }
    }
    report_calling_done();
}

} // namespace

std::string mdriver_args(bool recon) {
    const char *closing = closing_time(VARS.PRIORITY);
    char head[16];
    std::snprintf(head, sizeof head, " %d:%02d ", start.ti_hour, start.ti_min);
    std::string text = head;
    if (*closing) text += std::string(closing) + " " + closing + " ";
    text += recon ? "/Q /CC /OW /G /r:rushpoll.dat  " : "/Q /CC /OW /r:rushpoll.dat  ";
    if (strnicmp_(CONFIG.DSZ_TYPE, "EXE", 3) == 0)
        text += "/ZE ";
    else if (strnicmp_(CONFIG.DSZ_TYPE, "COM", 3) == 0)
        text += "/ZC ";
    if (cfg_yes(CONFIG.USE_BIMD)) text += "/I ";
    if (const int calls = cfg_number(CONFIG.MAX_CALL, sizeof CONFIG.MAX_CALL); calls != 0)
        text += "/L" + std::to_string(calls) + " ";
    return text;
}

int edit_level() {
    int lines = 0;
    con_clrscr();
    for (;;) {
        bool some = false;
        for (const NODE_ENTRY &e : CONFIG.NODE)
            if (e.priority == VARS.PRIORITY) some = true;
        if (some || VARS.PRIORITY > VARS.PRIORITY_DEPTH) break;
        ++VARS.PRIORITY;
    }
    info_window(5);

    DosFile DATFILE = open_block();
    dos_fputs("CALL WINDOWS\n", DATFILE.get());
    for (int k = 0; k < 40; ++k) {
        NODE_ENTRY &e = CONFIG.NODE[k];
        const char pri = fix_priority(e);
        if (e.net[0] != ' ' && VARS.USED[k] == 1 && pri == VARS.PRIORITY) {
            ++lines;
            write_node_line(DATFILE.get(), e, closing_time(pri));
        }
    }
    write_block_end(DATFILE.get(), lines);
    close_block(DATFILE);
    return lines;
}

void run_mdriv() {
    set_mail_drive();
    const std::string MDRIV = VARS.GTP + cfg_name(CONFIG.MDRIVER, sizeof CONFIG.MDRIVER);
    if (cfg_yes(CONFIG.DO_RECON))
        recon_loop(MDRIV);
    else
        plain_loop(MDRIV);
    if (comb_gtnd() == 2) {
        say_comb_failure();
        dos_exit(8);
    }
}
