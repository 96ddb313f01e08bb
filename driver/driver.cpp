#include "driver/driver.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "config/cnf_text.h"
#include "config/config.h"
#include "editor/editor.h"
#include "messages/messages.h"
#include "pc/bios.h"
#include "pc/console.h"
#include "pc/dos.h"
#include "pc/dos_lock.h"
#include "pc/face.h"
#include "run/netlog.h"
#include "run/run.h"

namespace {

bool option_is(const char *arg, const char *form) {
    size_t n = std::strlen(form);
    if (std::strlen(arg) < n) return false;
    if (arg[0] != '/' && arg[0] != '-') return false;
    for (size_t i = 1; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(arg[i])) != form[i]) return false;
    return true;
}

void select_configuration(const char *arg) {
    if (std::strlen(arg) <= 2) return;
    int n = 0;
    // Only nine records exist: any other number reloads the current one.
    if (std::sscanf(arg + 2, "%d", &n) == 1 && n >= 1 && n <= 9) CNF_NUM = static_cast<int16_t>(n);
    readcfg(CNF_NUM);
}

void tag_node(const char *arg) {
    // Characters 1 to 3 and 5 to 7; a shorter argument keeps its NULs in
    // the key, so it matches no entry.
    char text[8] = {};
    std::strncpy(text, arg, sizeof text);
    char key[6];
    std::memcpy(key, text, 3);
    std::memcpy(key + 3, text + 4, 3);
    const bool absolute = text[7] == 'A' || text[7] == 'a';
    for (int k = 0; k < 40; ++k) {
        if (std::memcmp(CONFIG.NODE[k].net, key, 6) != 0) continue;
        VARS.USED[k] = 1;
        ++TOT_TAG;
        if (absolute) VARS.ABSOLUTE[k] = 1;
    }
}

void set_ending_time(const char *arg, START_STATE *st) {
    int hr = VARS.e_hr, min = VARS.e_min;
    std::sscanf(arg + 3, "%2d:%2d", &hr, &min);
    VARS.e_hr = static_cast<int16_t>(hr);
    VARS.e_min = static_cast<int16_t>(min);
    if (start.ti_hour > VARS.e_hr || (start.ti_hour == VARS.e_hr && start.ti_min >= VARS.e_min))
        st->BADTIME = 1;
    if (st->BADTIME) {
        cfg_tag(2);
        info_window(12); // ends the program with 5
    }
}

void tag_every_node(START_STATE *st) {
    cfg_tag(2);
    info_window(7);
    st->AUTOMATED = 1;
    for (int k = 0; k < 40; ++k) {
        if (CONFIG.NODE[k].net[0] == ' ') continue;
        VARS.USED[k] = 1;
        ++TOT_TAG;
    }
    read_gtnetlog();
}

void print_usage() {
    std::printf("%s\n"
                "Usage: rushpoll [/Cn] [/NC] [/T:hh:mm] [net/node[A] ...]\n"
                "  /Cn        use configuration n (1 to 9)\n"
                "  /NC        call every node not reached today (from GTNET.LOG)\n"
                "  /T:hh:mm   end the run at hh:mm\n"
                "  net/node   call that node; a trailing A calls it again while mail\n"
                "             bags for it wait\n"
                "  --export   write the nine configurations as text to standard output\n"
                "  --import FILE  read them back from such a text (- for standard input)\n"
                "Options may start with / or -. Without node arguments or /NC the\n"
                "editor opens. GTPATH names the GT Power directory.\n",
                RUSHPOLL_VERSION);
}

// One Rushpoll per GT Power directory: a second start changes nothing.
void lock_gt_directory() {
    const std::string dir = VARS.GTP + "KORVALE";
    if (!dos_exists(dir)) dos_mkdir(dir);
    long holder = 0;
    if (dos_lock(dir + "\\RUSHPOLL.LCK", &holder) != 1) return;
    if (holder > 0)
        std::fprintf(stderr,
                     "Another Rushpoll (process %ld) is working in this GT Power "
                     "directory (%s); this one ends without touching it\n",
                     holder, VARS.GTP.c_str());
    else
        std::fprintf(stderr,
                     "Another Rushpoll is working in this GT Power directory (%s); this "
                     "one ends without touching it\n",
                     VARS.GTP.c_str());
    dos_exit(7);
}

} // namespace

void apply_arguments(int argc, char **argv, START_STATE *st) {
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (option_is(arg, "/C"))
            select_configuration(arg);
        else if (option_is(arg, "/NC"))
            tag_every_node(st);
        else if (option_is(arg, "/T:"))
            set_ending_time(arg, st);
        else if (std::strlen(arg) >= 4 && arg[3] == '/')
            tag_node(arg);
    }
}

bool any_tagged_node() {
    for (int k = 0; k < 40; ++k)
        if (VARS.USED[k] == 1 && CONFIG.NODE[k].net[0] != ' ') return true;
    return false;
}

int rushpoll_main(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            print_usage();
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", RUSHPOLL_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--export") == 0) return cnf_export();
        if (std::strcmp(argv[i], "--import") == 0)
            return cnf_import(i + 1 < argc ? argv[i + 1] : "");
    }
    pc_machine_init();
    face_init();

    START_STATE st;
    gettime(&start);
    get_gtpath();
    lock_gt_directory();
    int ret = readcfg(1);
    if (ret == 1) writecfg(255);
    if (argc > 1 && ret == 0) apply_arguments(argc, argv, &st);

    // TOT_TAG counts tag events; a run needs a tagged entry that is a node.
    if (TOT_TAG != 0 && any_tagged_node()) {
        cfg_tag(2);
        ret = TOT_TAG;
    } else if (st.AUTOMATED == 1) {
        info_window(8);
        con_gotoxy(24, 1);
        ret = 0;
    } else {
        // Without a terminal the editor cannot open: say so and end (6).
        if (!editor_available()) editor_unavailable();
        ret = cfg_tag(ret);
    }

    writecfg(CNF_NUM);
    gettime(&start);
    // An entry tagged in the editor may have been blanked since: a run needs
    // a tagged node.
    if (ret > 0 && any_tagged_node()) run_all();
    face_close();
    return 0;
}
