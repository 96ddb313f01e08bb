#include "run/mdriver.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "config/config.h"
#include "messages/messages.h"
#include "pc/dos/console.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_names.h"
#include "pc/exec/child.h"
#include "pc/exec/dos_exec.h"
#include "pc/exec/run_signals.h"
#include "pc/face/transcript.h"
#include "pc/machine/clock.h"
#include "run/bags.h"
#include "run/callblock.h"
#include "run/daylog.h"
#include "run/files.h"
#include "run/gunpak.h"
#include "run/report.h"
#include "run/tally.h"
#include "run/times.h"

namespace {

// The two checks after MDRIVER returns: the whole run's time (message 6,
// the program ends), then the priority's own (message 9; true). Both go by
// the run's clock, which a clock set back does not hold up.
bool times_up(bool check_priority) {
    const int64_t now = pc_run_clock_ms();
    if (time_passed(now, end.ti_hour, end.ti_min)) {
        report_time_up();
        info_window(6);
        dos_exit(0);
    }
    if (!check_priority) return false;
    int h = 0, m = 0;
    // An empty closing time sets no limit of the priority's own.
    if (std::sscanf(closing_time(VARS.PRIORITY), "%2d:%2d", &h, &m) != 2) return false;
    if (!time_passed(now, h, m)) return false;
    info_window(9);
    return true;
}

std::string field_text(const char *field, size_t size) {
    return std::string(field, strnlen(field, size));
}

// MDRIVER as the run names it to the sysop.
std::string program_name() {
    return cfg_name(CONFIG.MDRIVER, sizeof CONFIG.MDRIVER);
}

// An MDRIVER that returns at once gives no reason to start it again at
// once: after the third quick 255 in a row the next start waits, longer
// each time (two in a row are mail from two nodes at most).
constexpr uint64_t QUICK_MS = 5000;
constexpr int FREE_RESTARTS = 2, FIRST_PAUSE = 5, LONGEST_PAUSE = 60;

struct RESTARTS {
    int quick = 0;        // quick 255s in a row
    uint64_t last_ms = 0; // how long the last start ran
};

int start_mdriver(const std::string &MDRIV, const std::string &driv_line, const char *fmt,
                  const std::string &name, RESTARTS *restarts = nullptr) {
    const std::string label = program_name();
    child_label(label);
    run_signals_check(); // an end noted already: nothing starts
    const uint64_t began = pc_monotonic_ms();
    const int ret = dos_spawn(MDRIV, MDRIV, driv_line);
    // A start that a signal or the limit ended ran all the same.
    if (ret >= 0) report_mdriver();
    run_signals_check();
    if (ret < 0) cannot_execute(fmt, name, MDRIV);
    if (ret != 0 && ret != 255) report_unexpected(label, ret);
    if (restarts) {
        restarts->last_ms = pc_monotonic_ms() - began;
        restarts->quick = ret == 255 && restarts->last_ms < QUICK_MS ? restarts->quick + 1 : 0;
    }
    return ret;
}

// The seconds until the run's end has passed (the minute of `end` is over).
long seconds_to_end() {
    return seconds_until_passed(end.ti_hour, end.ti_min);
}

// The pause before the next start after quick 255s; it never runs past the
// run's end, and the end check follows it.
void pause_before_start(const RESTARTS &r) {
    if (r.quick <= FREE_RESTARTS) return;
    const int n = r.quick - FREE_RESTARTS - 1; // pauses before this one
    long pause = LONGEST_PAUSE;
    if (n < 4) pause = std::min<long>(FIRST_PAUSE << n, LONGEST_PAUSE);
    pause = std::min(pause, seconds_to_end());
    transcript_line(program_name() + " returned 255 after " + std::to_string(r.last_ms / 1000) +
                    " s; next start in " + std::to_string(pause) + " s");
    pc_sleep_ms(pause * 1000);
    times_up(false);
}

void recon_loop(const std::string &MDRIV) {
    const std::string name = dos_upper(field_text(CONFIG.MDRIVER, sizeof CONFIG.MDRIVER));
    int ret = 255;
    RESTARTS restarts;
    while (ret == 255) {
        const std::string driv_line = mdriver_args(true);
        if (chk_allcalled() == 1) {
            report_all_reached();
            break;
        }
        pause_before_start(restarts);
        ret = start_mdriver(MDRIV, driv_line, "\n\n\r Unable to Execute %s\n\n\r", name, &restarts);
        if (times_up(true)) ret = 0;
        if (ret == 255) {
            REC_BAG = 1;
            child_label("G_UNPAK.BAT");
            const int unpak = run_gunpak();
            if (unpak >= 0) ++TALLY.gunpak;
            run_signals_check();
            if (unpak > 0) report_unexpected("G_UNPAK.BAT", unpak);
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
    // A child still running well after the run's end is ended (24:00 when
    // the run has no end of its own).
    const int end_minute = end.ti_hour * 60 + end.ti_min;
    child_run_ends(end_minute == 0 ? 24 * 60 : end_minute);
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
