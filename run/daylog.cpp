#include "run/daylog.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/config.h"
#include "pc/dos.h"
#include "run/callblock.h"
#include "run/files.h"
#include "run/times.h"

namespace {

// Set while $$GTND$$.$$$ holds the day's log for this run.
bool g_set_aside = false;

void put_back_at_exit() {
    if (g_set_aside) comb_gtnd();
}

// The last step of a recombination: the finished log $$COMB$$.$$$ takes the
// place of the run's log. Each step leaves files from which the next start
// can finish the work, so a kill at any point loses nothing.
int finish_combined() {
    dos_remove(gt_file("$$GTND$$.$$$"));
    dos_remove(gt_file("GTNETDAY.LOG"));
    return dos_rename(gt_file("$$COMB$$.$$$"), gt_file("GTNETDAY.LOG")) == 0 ? 0 : 1;
}

} // namespace

int strnicmp_(const char *a, const char *b, int n) {
    for (int i = 0; i < n; ++i) {
        int ca = std::tolower(static_cast<unsigned char>(a[i]));
        int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca - cb;
        if (ca == 0) return 0;
    }
    return 0;
}

bool line_names_node(const char *line, const char *address) {
    return strnicmp_(line, address, 7) == 0;
}

int chk_allcalled() {
    int this_pri = 0;
    const std::string log_path = gt_file("GTNETDAY.LOG");
    DosFile NETFILE(dos_fopen(log_path, "rt"));
    // A log that is there but cannot be read would have every node called
    // again and its lines lost later.
    if (!NETFILE && dos_exists(log_path)) error_opening(log_path);
    int ALLCALLED = NETFILE ? 1 : 0;
    DosFile DATFILE = open_block();
    dos_fputs("CALL WINDOWS\n", DATFILE.get());

    for (int k = 0; k < 40; ++k) {
        NODE_ENTRY &e = CONFIG.NODE[k];
        if (ABS_CALLING == 1) {
            VARS.PRIORITY = '1';
            VARS.PRIORITY_DEPTH = '1';
            e.priority = '1';
        }
        if (e.net[0] == ' ' || VARS.USED[k] != 1 || fix_priority(e) != VARS.PRIORITY) continue;
        char OUTBOUND[8];
        std::snprintf(OUTBOUND, sizeof OUTBOUND, "%c%c%c/%c%c%c", e.net[0], e.net[1], e.net[2],
                      e.node[0], e.node[1], e.node[2]);
        bool reached = false;
        if (NETFILE) {
            char NETLOG[40];
            while (dos_fgets(NETLOG, 40, NETFILE.get()))
                if (line_names_node(NETLOG, OUTBOUND)) reached = true;
            dos_rewind(NETFILE.get());
        }
        if (!reached) {
            ALLCALLED = 0;
            ++this_pri;
            write_run_node_line(DATFILE.get(), e);
        }
    }
    NETFILE.reset();
    write_block_end(DATFILE.get(), this_pri);
    return ALLCALLED;
}

int comb_gtnd() {
    g_set_aside = false;
    const std::string gtnd = gt_file("$$GTND$$.$$$"), temp = gt_file("$$TEMP$$.$$$");
    const std::string comb = gt_file("$$COMB$$.$$$"), day = gt_file("GTNETDAY.LOG");
    // An earlier run was ended after its log had been put together.
    if (dos_exists(comb)) return finish_combined();
    if (!dos_exists(gtnd)) return 1;

    // The day's log first, then the run's lines less its date line.
    if (ccopy(gtnd, temp) != 0) return 1;
    DOSFILE *out = dos_fopen(temp, "at");
    if (!out) {
        dos_remove(temp);
        return 1;
    }
    bool ok = true;
    DosFile in(dos_fopen(day, "rt"));
    if (in) {
        char BUFFER[100];
        if (dos_fgets(BUFFER, 99, in.get()))
            while (ok && dos_fgets(BUFFER, 99, in.get()))
                ok = dos_fputs(BUFFER, out) != EOF;
    } else if (dos_exists(day)) {
        ok = false;
    }
    in.reset();
    if (dos_fclose(out) != 0) ok = false;
    if (!ok || dos_rename(temp, comb) != 0) {
        dos_remove(temp);
        return 1;
    }
    return finish_combined();
}

int set_aside_daylog() {
    const std::string gtnd = gt_file("$$GTND$$.$$$"), day = gt_file("GTNETDAY.LOG");
    if (dos_exists(gtnd) || dos_exists(gt_file("$$COMB$$.$$$"))) comb_gtnd();
    if (dos_exists(day) && (dos_exists(gtnd) || dos_rename(day, gtnd) != 0)) return 1;
    static const bool registered = std::atexit(put_back_at_exit) == 0;
    (void)registered;
    g_set_aside = true;
    return 0;
}
