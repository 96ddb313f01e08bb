/*
 * Composes rushpoll.dat as text and writes it out for the run. first_rte looks for the lowest
 * priority with tagged nodes, writes their lines and appends the sections picked by copy_sections.
 * build_rte sets the day's log aside, takes that text, creates the file and arranges its removal.
 * figure_times must have run before, because the node lines carry closing times.
 */
#include "run/route.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "messages/messages.h"
#include "pc/dos/console.h"
#include "run/callblock.h"
#include "run/daylog.h"
#include "run/files.h"
#include "run/times.h"

namespace {

[[noreturn]] void unable_to_open(const char *fmt, const std::string &path) {
    // Saved at once, since the sound and the console output may change errno before say_reason
    // needs it.
    const int e = errno;
    err_sound();
    con_textcolor(12);
    con_cprintf(fmt, shown_path(path).c_str());
    say_reason(path, e);
    dos_exit(2);
}

// rushpoll.dat is the run's own: no end of the program leaves it behind.
int kill_rte_at_exit(int code) {
    kill_rte();
    return code;
}

bool starts_with(const char *line, const char *head) {
    return std::strncmp(line, head, std::strlen(head)) == 0;
}

} // namespace

void copy_sections(DOSFILE *rte, std::string &out) {
    static const char *const SECTIONS[] = {"ROUTING INSTRUCTIONS", "PHONE NO TRANSFORMS",
                                           "LONG DISTANCE", "PURSUIT"};
    char BUFFER[80];
    // Heads are matched at the start of a piece of at most 78 characters, with case counting. Text
    // outside the known sections is dropped.
    while (dos_fgets(BUFFER, 79, rte)) {
        bool section = false;
        for (const char *head : SECTIONS)
            if (starts_with(BUFFER, head)) section = true;
        if (section) {
            out += BUFFER;
            // Copies up to and including the END line, or to the end of the file when there is
            // none.
            while (dos_fgets(BUFFER, 79, rte)) {
                out += BUFFER;
                if (starts_with(BUFFER, "END")) {
                    // An END with its line end gets a blank line after it; a bare END, as on an
                    // unfinished last line, gets nothing added.
                    if (std::strcmp(BUFFER, "END") != 0) out += "\n";
                    break;
                }
            }
        } else if (std::strncmp(BUFFER, "PREFIXES", 7) == 0) {
            out += BUFFER;
            out += "\n";
        }
    }
}

void copy_sections(DOSFILE *rte, DOSFILE *out) {
    std::string text;
    copy_sections(rte, text);
    dos_fputs(text.c_str(), out);
}

std::string first_rte() {
    const std::string rte_path = VARS.GTP + cfg_name(CONFIG.RTE_NAME, sizeof CONFIG.RTE_NAME);
    DosFile RTEFILE(dos_fopen(rte_path, "rt"));
    if (!RTEFILE) unable_to_open("\n\n\rERROR! Unable to Open %s\n\r", rte_path);

    std::string text = "CALL WINDOWS\n";
    // Each pass tries one priority. With tagged nodes of priorities 3 and 5 and a start at '1',
    // two passes give no lines, the third writes the 3s, VARS.PRIORITY stays '3' and
    // VARS.PRIORITY_DEPTH is '5'.
    for (;;) {
        int lines = 0;
        for (int k = 0; k < 40; ++k) {
            NODE_ENTRY &e = CONFIG.NODE[k];
            const char pri = fix_priority(e);
            if (VARS.USED[k] == 1 && pri > VARS.PRIORITY_DEPTH) VARS.PRIORITY_DEPTH = pri;
            if (e.net[0] != ' ' && VARS.USED[k] == 1) {
                ++TOT_TAG;
                if (pri == VARS.PRIORITY) {
                    ++lines;
                    text += node_line_text(e, closing_time(pri));
                }
            }
        }
        // Without any tagged node there is no priority to find.
        if (lines > 0 || VARS.PRIORITY >= '9') break;
        ++VARS.PRIORITY;
    }
    text += first_block_end_text();
    copy_sections(RTEFILE.get(), text);
    // dos_fgets stops alike at the end and on an error; without this check a half-read routing
    // file would pass as a whole one.
    if (dos_ferror(RTEFILE.get())) {
        errno = dos_ferror(RTEFILE.get());
        read_failed(rte_path);
    }
    return text;
}

void build_rte() {
    info_window(2);
    switch (set_aside_daylog()) {
    case 0: break;
    case 2: say_comb_failure(); dos_exit(8);
    case 3: unable_to_open("\n\n\rERROR! Unable to Open %s\n\n\r", VARS.GTP + "GTNETDAY.LOG");
    default: write_failed(VARS.GTP + "$$GTND$$.$$$");
    }

    // The routing file is read (or found missing) before rushpoll.dat is
    // emptied.
    const std::string text = first_rte();
    const std::string dat_path = VARS.GTP + "rushpoll.dat";
    // Made anew: a stale one goes, a link in its place is refused.
    DosFile DATFILE(dos_fcreate(dat_path, "wt"));
    if (!DATFILE && errno == ELOOP) link_refused(dat_path);
    if (!DATFILE) unable_to_open("\n\n\rERROR! Unable to Open %s\n\n\r", dat_path);
    // Registered once the file exists but before it is filled, so a failed write does not leave it
    // behind either.
    dos_at_exit(kill_rte_at_exit);
    dos_fputs(text.c_str(), DATFILE.get());
    // Closed by hand, because buffered data may fail only at the close and the result has to be
    // looked at.
    if (dos_fclose(DATFILE.release()) != 0) write_failed(dat_path);
    con_clrscr();
}

// The result is ignored: run_all calls this and the exit hook calls it again, when the file is
// normally gone.
void kill_rte() {
    dos_remove(VARS.GTP + "rushpoll.dat");
}
