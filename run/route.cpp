#include "run/route.h"

#include <cctype>
#include <cstring>

#include "messages/messages.h"
#include "pc/console.h"
#include "run/daylog.h"
#include "run/times.h"

namespace {

// The first block's end line is one character longer than a rewrite's, so
// that a rewrite never reaches the copied sections.
const std::string END_LINE_FIRST = "END" + std::string(36, ' ') + "\n";
const std::string END_LINE_REWRITE = "END" + std::string(35, ' ') + "\n";
const std::string SPARE_LINE = std::string(38, ' ') + "\n";

[[noreturn]] void unable_to_open(const char *fmt, const std::string &path) {
    err_sound();
    con_textcolor(12);
    con_cprintf(fmt, upper(path).c_str());
    dos_exit(2);
}

bool starts_with(const char *line, const char *head) {
    return std::strncmp(line, head, std::strlen(head)) == 0;
}

} // namespace

std::string upper(std::string s) {
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void error_opening(const std::string &path) {
    con_textcolor(12);
    con_cprintf("Error Opening %s\r\n\n", path.c_str());
    dos_exit(0);
}

int ccopy(const std::string &source, const std::string &dest) {
    DosFile in(dos_fopen(source, "rt"));
    if (!in) {
        dos_remove(dest);
        return 1;
    }
    DOSFILE *out = dos_fopen(dest, "wt");
    if (!out) {
        dos_remove(dest);
        return 1;
    }
    // A copy that could not be written whole is no copy.
    bool ok = true;
    for (int c; ok && (c = dos_fgetc(in.get())) != EOF;)
        ok = dos_fputc(c, out) != EOF;
    if (dos_fclose(out) != 0) ok = false;
    if (!ok) {
        dos_remove(dest);
        return 1;
    }
    return 0;
}

void write_node_line(DOSFILE *f, const NODE_ENTRY &e, const char *closing) {
    dos_fprintf(f, "  %c%c%c/%c%c%c, %.02d:%.02d-%s %13.13s  \n", e.net[0], e.net[1], e.net[2],
                e.node[0], e.node[1], e.node[2], start.ti_hour, start.ti_min, closing, e.modifiers);
}

void write_run_node_line(DOSFILE *f, const NODE_ENTRY &e) {
    dos_fprintf(f, "  %c%c%c/%c%c%c, %.02d:%.02d-%.02d:%.02d %13.13s  \n", e.net[0], e.net[1],
                e.net[2], e.node[0], e.node[1], e.node[2], start.ti_hour, start.ti_min, end.ti_hour,
                end.ti_min, e.modifiers);
}

void write_block_end(DOSFILE *f, int lines) {
    dos_fputs(END_LINE_REWRITE.c_str(), f);
    for (int n = lines; n < TOT_TAG; ++n)
        dos_fputs(SPARE_LINE.c_str(), f);
}

DosFile open_block() {
    const std::string path = VARS.GTP + "RUSHPOLL.DAT";
    DosFile f(dos_fopen(path, "r+t"));
    if (!f) error_opening(path);
    return f;
}

void copy_sections(DOSFILE *rte, DOSFILE *out) {
    static const char *const SECTIONS[] = {"ROUTING INSTRUCTIONS", "PHONE NO TRANSFORMS",
                                           "LONG DISTANCE", "PURSUIT"};
    char BUFFER[80];
    while (dos_fgets(BUFFER, 79, rte)) {
        bool section = false;
        for (const char *head : SECTIONS)
            if (starts_with(BUFFER, head)) section = true;
        if (section) {
            dos_fputs(BUFFER, out);
            while (dos_fgets(BUFFER, 79, rte)) {
                dos_fputs(BUFFER, out);
                if (starts_with(BUFFER, "END")) {
                    if (std::strcmp(BUFFER, "END") != 0) dos_fputs("\n", out);
                    break;
                }
            }
        } else if (std::strncmp(BUFFER, "PREFIXES", 7) == 0) {
            dos_fputs(BUFFER, out);
            dos_fputs("\n", out);
        }
    }
}

void build_rte() {
    info_window(2);
    if (set_aside_daylog() != 0)
        unable_to_open("\n\n\rERROR! Unable to Open %s\n\n\r", VARS.GTP + "$$GTND$$.$$$");

    const std::string rte_path = VARS.GTP + cfg_name(CONFIG.RTE_NAME, sizeof CONFIG.RTE_NAME);
    DosFile RTEFILE(dos_fopen(rte_path, "rt"));
    if (!RTEFILE) unable_to_open("\n\n\rERROR! Unable to Open %s\n\r", rte_path);
    const std::string dat_path = VARS.GTP + "rushpoll.dat";
    DosFile DATFILE(dos_fopen(dat_path, "wt"));
    if (!DATFILE) unable_to_open("\n\n\rERROR! Unable to Open %s\n\n\r", dat_path);

    dos_fputs("CALL WINDOWS\n", DATFILE.get());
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
                    write_node_line(DATFILE.get(), e, closing_time(pri));
                }
            }
        }
        // Without any tagged node there is no priority to find.
        if (lines > 0 || VARS.PRIORITY >= '9') break;
        ++VARS.PRIORITY;
    }
    dos_fputs(END_LINE_FIRST.c_str(), DATFILE.get());
    for (int n = 0; n < TOT_TAG; ++n)
        dos_fputs(SPARE_LINE.c_str(), DATFILE.get());
    copy_sections(RTEFILE.get(), DATFILE.get());
    RTEFILE.reset();
    DATFILE.reset();
    con_clrscr();
}

void kill_rte() {
    dos_remove(VARS.GTP + "rushpoll.dat");
}
