#include "driver/driver.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "config/cnf_text.h"
#include "config/config.h"
#include "editor/editor.h"
#include "messages/messages.h"
#include "pc/dos/console.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_lock.h"
#include "pc/dos/dos_rewrite.h"
#include "pc/exec/child.h"
#include "pc/exec/dosbox.h"
#include "pc/face/face.h"
#include "pc/face/transcript.h"
#include "pc/machine/bios.h"
#include "run/address.h"
#include "run/bags.h"
#include "run/netlog.h"
#include "run/plan.h"
#include "run/report.h"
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
    if (std::strlen(arg) <= 2) {
        std::fprintf(stderr, "%s is ignored: no configuration number\n", arg);
        return;
    }
    int n = 0;
    // Only nine records exist: any other number reloads the current one.
    if (std::sscanf(arg + 2, "%d", &n) == 1 && n >= 1 && n <= 9)
        CNF_NUM = static_cast<int16_t>(n);
    else
        std::fprintf(stderr, "%s names no configuration 1 to 9; configuration %d is read again\n",
                     arg, CNF_NUM);
    readcfg(CNF_NUM);
}

// "104/4", "4/4A": a net and a node of one to three digits each (and the
// absolute mark), given the leading zeros an entry holds.
bool digit_form(const char *arg, char key[6], bool *absolute) {
    const char *p = arg;
    for (int part = 0; part < 2; ++part) {
        char digits[3] = {' ', ' ', ' '};
        int n = 0;
        while (*p >= '0' && *p <= '9') {
            if (n == 3) return false;
            digits[n++] = *p++;
        }
        if (n == 0) return false;
        pad_address_part(digits);
        std::memcpy(key + 3 * part, digits, 3);
        if (part == 0 && *p++ != '/') return false;
    }
    *absolute = *p == 'A' || *p == 'a';
    if (*absolute) ++p;
    return *p == '\0';
}

bool node_argument(const char *arg) {
    char key[6];
    bool absolute = false;
    return digit_form(arg, key, &absolute) || (std::strlen(arg) >= 4 && arg[3] == '/');
}

// Tags every entry the argument names: the number tagged.
int tag_node(const char *arg) {
    char key[6];
    bool absolute = false;
    if (!digit_form(arg, key, &absolute)) {
        // Characters 1 to 3 and 5 to 7, byte for byte; a shorter argument
        // keeps its NULs in the key, so it matches no entry.
        char text[8] = {};
        for (size_t i = 0; i < sizeof text && arg[i]; ++i)
            text[i] = arg[i];
        std::memcpy(key, text, 3);
        std::memcpy(key + 3, text + 4, 3);
        absolute = text[7] == 'A' || text[7] == 'a';
    }
    int tagged = 0;
    for (int k = 0; k < 40; ++k) {
        if (std::memcmp(CONFIG.NODE[k].net, key, 6) != 0) continue;
        VARS.USED[k] = 1;
        ++TOT_TAG;
        ++tagged;
        if (absolute) VARS.ABSOLUTE[k] = 1;
    }
    if (tagged == 0) std::fprintf(stderr, "%s is not in configuration %d\n", arg, CNF_NUM);
    return tagged;
}

void set_ending_time(const char *arg, StartState *st) {
    int hr = VARS.e_hr, min = VARS.e_min;
    const int read = std::sscanf(arg + 3, "%2d:%2d", &hr, &min);
    // The run uses what was read, as ever; the sysop hears of a time that
    // is none.
    if (read < 1 || hr < 0 || min < 0 || min > 59 || hr > 24 || (hr == 24 && min != 0))
        std::fprintf(stderr, "%s is not a time of day (hh:mm, 00:00 to 24:00)\n", arg);
    VARS.e_hr = static_cast<int16_t>(hr);
    VARS.e_min = static_cast<int16_t>(min);
    if (start.ti_hour > VARS.e_hr || (start.ti_hour == VARS.e_hr && start.ti_min >= VARS.e_min))
        st->BADTIME = 1;
    if (st->BADTIME) {
        cfg_tag(2);
        info_window(12); // ends the program with 5
    }
}

void tag_every_node(StartState *st) {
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

bool all_blank(const char *p) {
    while (*p == ' ' || *p == '\t')
        ++p;
    return *p == '\0';
}

int digits_at(const char *p) {
    int n = 0;
    while (p[n] >= '0' && p[n] <= '9')
        ++n;
    return n;
}

// "/T:" and one or two digits, ":", one or two digits: 00:00 to 24:00
// (blanks after it, as quoting leaves them, count for nothing).
bool valid_time(const char *arg) {
    if (arg[2] != ':') return false;
    const char *p = arg + 3;
    const int h_len = digits_at(p);
    if (h_len < 1 || h_len > 2 || p[h_len] != ':') return false;
    const char *q = p + h_len + 1;
    const int m_len = digits_at(q);
    if (m_len < 1 || m_len > 2 || !all_blank(q + m_len)) return false;
    const int h = std::atoi(p), m = std::atoi(q);
    return m <= 59 && (h < 24 || (h == 24 && m == 0));
}

const char *const LONG_OPTIONS[] = {"PLAN", "EXPORT", "IMPORT", "HELP", "VERSION"};

void print_usage(FILE *out) {
    std::fprintf(out,
                 "%s\n"
                 "Usage: rushpoll [--plan] [/Cn] [/NC] [/T:hh:mm] [net/node[A] ...]\n"
                 "  /Cn        use configuration n (1 to 9)\n"
                 "  /NC        call every node not reached today (from GTNET.LOG)\n"
                 "  /T:hh:mm   end the run at hh:mm\n"
                 "  net/node   call that node (104/4 is 104/004); a trailing A calls it\n"
                 "             again while mail bags for it wait\n"
                 "  --plan     print what the run would do, and do nothing\n"
                 "  --export   write the nine configurations as text to standard output\n"
                 "  --import FILE  read them back from such a text (- for standard input)\n"
                 "  -h, /?, --help   this text;  --version   the version\n"
                 "Options may start with / or -. Without node arguments or /NC the\n"
                 "editor opens. A mistyped option or node (-plan, /T10:00, /C10, 250/1012,\n"
                 "250/101B) starts nothing: exit code 9. GTPATH names the GT Power\n"
                 "directory; RUSHPOLL_LOG names a file to which the run's lines are\n"
                 "appended.\n",
                 RUSHPOLL_VERSION);
}

bool help_asked(const char *arg) {
    return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0 ||
           std::strcmp(arg, "/?") == 0 || std::strcmp(arg, "-?") == 0;
}

// Node arguments were given and none of them names a node: say so (not
// the editor's terminal message) and end with 10. Over a file that was cut
// short the arguments were not applied at all.
[[noreturn]] void nothing_to_call(bool cut_short) {
    if (cut_short)
        transcript_end_note("The node arguments are not applied to a configuration file that "
                            "was cut short (see above); nothing to call");
    else
        transcript_end_note("None of the node arguments is in configuration " +
                            std::to_string(CNF_NUM) + "; nothing to call");
    dos_exit(10);
}

// What a start without --plan would write before it runs.
void plan_config_notes(long size) {
    if (size <= 0) {
        std::printf("No configuration in %s yet; a start without --plan creates the file and "
                    "opens the settings form\n",
                    shown_path(cfg_path()).c_str());
        return;
    }
    DosFile f(dos_fopen(cfg_path(), "rb"));
    CRASH_CFG c;
    while (f && dos_fread(&c, sizeof c, 1, f.get()) == 1)
        if (c.version < 145) {
            std::printf("%s is of an older version; a start without --plan updates it first\n",
                        shown_path(cfg_path()).c_str());
            return;
        }
}

// No run: the editor would open, and without a terminal the start ends
// there (6), as the run would.
int plan_no_run(const StartState &st) {
    if (st.AUTOMATED == 1) {
        std::printf("Every configured node was reached today: no run\n");
        return 0;
    }
    std::printf("No node is tagged: rushpoll would open the editor\n");
    std::fflush(stdout);
    face_init();
    if (!editor_available()) editor_unavailable();
    return 0;
}

// The start ends with 8 when the lock cannot be taken for a reason of its
// own: a run without it collides with a second start.
[[noreturn]] void cannot_lock(const std::string &path, const std::string &why) {
    transcript_end_note("Cannot lock " + dos_host_path(path) + ": " + why +
                        "; this Rushpoll ends without touching the GT Power directory (" +
                        VARS.GTP + ")");
    dos_exit(8);
}

// One Rushpoll per GT Power directory: a second start changes nothing,
// nor does one beside a program an ended run left running, nor one that
// cannot take the lock.
void lock_gt_directory() {
    const std::string dir = VARS.GTP + "KORVALE";
    // The lock and the configuration are made in KORVALE: never through a
    // link that leads where its maker owns nothing.
    if (dos_dir_link_foreign(dir))
        cannot_lock(dir + "\\RUSHPOLL.LCK",
                    "the directory " + dos_host_path(dir) + " is another user's symbolic link");
    if (!dos_exists(dir) && dos_mkdir(dir) != 0) {
        const int e = errno;
        if (!dos_exists(dir)) // not made by a start beside us meanwhile
            cannot_lock(dir + "\\RUSHPOLL.LCK", "the directory " + dos_host_path(dir) +
                                                    " cannot be made: " + std::strerror(e));
    }
    DosLockHolder holder;
    const int locked = dos_lock(dir + "\\RUSHPOLL.LCK", &holder);
    if (locked < 0) cannot_lock(dir + "\\RUSHPOLL.LCK", dos_lock_failure());
    // Alone here: what a killed save of the configuration left goes. (The
    // DOSBox scratch directories of killed runs go when a run begins.)
    if (locked == 0) dos_remove_stale_temps(dir + "\\RUSHPOLL.CNF");
    if (locked != 1) return;
    const std::string here =
        " this GT Power directory (" + VARS.GTP + "); this one ends without touching it";
    if (holder.rushpoll > 0)
        transcript_end_note("Another Rushpoll (process " + std::to_string(holder.rushpoll) +
                            ") is working in" + here);
    else if (holder.child > 0)
        transcript_end_note(holder.name + " (process " + std::to_string(holder.child) +
                            "), started by a Rushpoll run that has ended, still runs in" + here);
    else
        transcript_end_note("Another Rushpoll, or a program one started, is working in" + here);
    dos_exit(7);
}

} // namespace

std::string argument_mistake(const char *arg) {
    const std::string a = arg;
    if (a.rfind("--", 0) == 0) return "";
    if (a.size() > 2 && (a[0] == '/' || a[0] == '-')) {
        std::string word = a.substr(1);
        for (char &c : word)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (const char *opt : LONG_OPTIONS)
            if (word == opt) {
                for (char &c : word)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                return a + " is not an option: --" + word + " takes two dashes";
            }
    }
    if (option_is(arg, "/T") && !valid_time(arg))
        return a + " is not an ending time: write /T:hh:mm, 00:00 to 24:00";
    if (option_is(arg, "/C") && a.size() > 2) {
        int n = 0;
        if (std::sscanf(arg + 2, "%d", &n) == 1 && (n < 1 || n > 9))
            return a + " names no configuration: there are nine, /C1 to /C9";
    }
    // Digits, "/", digits: a node as the sysop types it.
    const int net = digits_at(arg);
    if (net > 0 && arg[net] == '/') {
        const char *node = arg + net + 1;
        const int len = digits_at(node);
        if (len == 0) return "";
        if (net > 3 || len > 3)
            return a + " is not a node: net and node have one to three digits each (123/456)";
        const char *rest = node + len;
        const bool mark = (*rest == 'A' || *rest == 'a') && all_blank(rest + 1);
        // A blank after it is the byte-for-byte form ('104/4  ').
        if (*rest != '\0' && *rest != ' ' && *rest != '\t' && !mark)
            return a + " is not a node: only A (call again while bags wait) may follow it, as "
                       "in 123/456A";
    }
    return "";
}

void apply_arguments(int argc, char **argv, StartState *st) {
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strncmp(arg, "--", 2) == 0) continue; // taken before
        if (option_is(arg, "/C")) {
            select_configuration(arg);
        } else if (option_is(arg, "/NC")) {
            tag_every_node(st);
        } else if (option_is(arg, "/T:")) {
            set_ending_time(arg, st);
        } else if (node_argument(arg)) {
            ++st->NODE_ARGS;
            tag_node(arg);
        } else {
            std::fprintf(stderr, "%s is ignored: not /Cn, /NC, /T:hh:mm or net/node\n", arg);
        }
    }
}

bool any_tagged_node() {
    for (int k = 0; k < 40; ++k)
        if (tagged_node(k)) return true;
    return false;
}

namespace {

// The options that end the start at once (help, version, --export,
// --import, an unknown option) and the checks made before anything is read
// or written: the exit code, or nothing to go on (*planning for --plan).
std::optional<int> first_options(int argc, char **argv, bool *planning) {
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (help_asked(arg)) {
            print_usage(stdout);
            return 0;
        }
        if (std::strcmp(arg, "--version") == 0) {
            std::printf("%s\n", RUSHPOLL_VERSION);
            return 0;
        }
        if (std::strcmp(arg, "--export") == 0) return cnf_export();
        if (std::strcmp(arg, "--import") == 0) {
            // An import writes the file: not while another start works here.
            // Its input is read whole first: one that is slow to come holds
            // no lock meanwhile.
            std::string image;
            if (const int r = cnf_import_read(i + 1 < argc ? argv[i + 1] : "", &image); r != 0)
                return r;
            pc_machine_init();
            lock_gt_directory();
            return cnf_import_write(image);
        }
        if (std::strcmp(arg, "--plan") == 0) {
            *planning = true;
            continue;
        }
        if (std::strncmp(arg, "--", 2) == 0) {
            std::fprintf(stderr, "rushpoll: unknown option %s\n", arg);
            print_usage(stderr);
            return 9;
        }
    }
    if (child_limit_minutes() < 0) {
        std::fprintf(stderr,
                     "RUSHPOLL_CHILD_LIMIT=%s is not a number of minutes (0 to 9999; 0: no "
                     "limit)\n",
                     std::getenv("RUSHPOLL_CHILD_LIMIT"));
        return 9;
    }
    // A mistyped option or node would change what the start does: refuse
    // it before anything is read or written.
    bool mistyped = false;
    for (int i = 1; i < argc; ++i)
        if (const std::string why = argument_mistake(argv[i]); !why.empty()) {
            std::fprintf(stderr, "rushpoll: %s\n", why.c_str());
            mistyped = true;
        }
    if (mistyped) {
        std::fputs("Usage: rushpoll [--plan] [/Cn] [/NC] [/T:hh:mm] [net/node[A] ...]\n"
                   "Nothing was started or changed; rushpoll --help says more\n",
                   stderr);
        return 9;
    }
    return std::nullopt;
}

// The GT Power directory found and locked (a plan changes nothing, so it
// may look while a run works), the configuration read as the run reads it
// (a plan writes nothing) and the command line applied: readcfg's result,
// *cnf_size the file's size before.
int read_configuration(int argc, char **argv, bool planning, StartState *st, long *cnf_size) {
    gettime(&start);
    get_gtpath();
    check_gtpath_dir();
    if (!planning) lock_gt_directory();
    cfg_read_only(planning);
    *cnf_size = cfg_file_size();
    if (const std::string note = cfg_short_note(*cnf_size); !note.empty()) {
        if (planning) {
            std::printf("%s\n", note.c_str());
        } else {
            std::fprintf(stderr, "%s\n", note.c_str());
            transcript_log_shown(note);
        }
    }
    if (planning) plan_config_notes(*cnf_size);
    const int ret = readcfg(1);
    if (ret == 1 && !planning) writecfg(255);
    if (argc > 1 && ret == 0) apply_arguments(argc, argv, st);
    // Over a file just created the arguments are not applied: none tags.
    for (int i = 1; ret == 1 && i < argc; ++i)
        if (!option_is(argv[i], "/C") && !option_is(argv[i], "/NC") && !option_is(argv[i], "/T:") &&
            node_argument(argv[i]))
            ++st->NODE_ARGS;
    return ret;
}

} // namespace

int rushpoll_main(int argc, char **argv) {
    bool planning = false;
    if (const std::optional<int> end = first_options(argc, argv, &planning)) return *end;
    // A plain start opens the node list, whose first fill looks for the
    // bags of a MAILOUT that may hold thousands of files: its read begins
    // now, beside the rest of the start.
    if (argc == 1) bag_marks_ahead();
    pc_machine_init();
    // A plan shows nothing on the terminal and writes no log.
    if (!planning) {
        face_init();
        transcript_open_log();
    }

    StartState st;
    long cnf_size = 0;
    int ret = read_configuration(argc, argv, planning, &st, &cnf_size);
    // TOT_TAG counts tag events; a run needs a tagged entry that is a node.
    const bool run = TOT_TAG != 0 && any_tagged_node();
    if (!run && st.AUTOMATED != 1 && st.NODE_ARGS > 0) nothing_to_call(ret == 1 && cnf_size > 0);
    if (planning) {
        gettime(&start);
        if (!run) return plan_no_run(st);
        return print_plan();
    }
    if (run) {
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
    const bool ran = ret > 0 && any_tagged_node();
    if (ran) {
        // Still alone in the directory: the DOSBox of a killed run has
        // ended, and its scratch directory can go. Not before the editor's
        // first frame: it means a look through all of TMPDIR.
        dosbox_remove_stale();
        run_all();
    }
    face_close();
    if (ran) report_end(0);
    return 0;
}
