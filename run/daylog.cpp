#include "run/daylog.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "config/config.h"
#include "pc/dos.h"
#include "run/callblock.h"
#include "run/files.h"
#include "run/times.h"

namespace {

constexpr char CTRL_Z = 0x1A;

// Set while $$GTND$$.$$$ holds the day's log for this run.
bool g_set_aside = false;

// What the last absolute check left for chk_allcalled: the addresses done,
// and how many bytes of the run's log were there then.
std::vector<std::string> g_abs_done;
long g_abs_mark = 0;

// Why the last recombination failed.
std::string g_failed_path;
const char *g_failed_what = "Read";
int g_failed_errno = 0;

int failed(const char *what, const std::string &path) {
    g_failed_what = what;
    g_failed_path = path;
    g_failed_errno = errno ? errno : EIO;
    return 2;
}

// The whole file, byte for byte; a missing file is empty when `may_miss`.
bool read_whole(const std::string &path, std::string *out, bool may_miss) {
    out->clear();
    DosFile f(dos_fopen(path, "rb"));
    if (!f) return may_miss && errno == ENOENT;
    char block[64 << 10];
    for (size_t n; (n = dos_fread(block, 1, sizeof block, f.get())) > 0;)
        out->append(block, n);
    if (dos_ferror(f.get())) {
        errno = dos_ferror(f.get());
        return false;
    }
    // A Ctrl-Z at the very end is DOS's end mark, not part of the log.
    if (!out->empty() && out->back() == CTRL_Z) out->pop_back();
    return true;
}

// Written whole, committed to the disk, then named `to`.
bool write_new(const std::string &temp, const std::string &to, const std::string &bytes) {
    DOSFILE *f = dos_fopen(temp, "wb");
    if (!f) return false;
    // A failed write stays in the stream's error state for the commit.
    dos_fwrite(bytes.data(), 1, bytes.size(), f);
    return put_in_place(f, temp, to) == 0;
}

// The last step of a recombination: the finished log $$COMB$$.$$$ takes the
// place of the run's log. The set-aside copy goes first: from then on only
// $$COMB$$.$$$ holds the day, and a start after a kill finishes the work.
int finish_combined() {
    const std::string gtnd = gt_file("$$GTND$$.$$$"), comb = gt_file("$$COMB$$.$$$");
    const std::string day = gt_file("GTNETDAY.LOG");
    if (dos_remove(gtnd) != 0 && errno != ENOENT) return failed("Write", gtnd);
    if (dos_replace(comb, day) != 0) return failed("Write", day);
    return 0;
}

// Where the run's log goes on after its date line: one read of at most 98
// characters as a DOS text line (CR LF one of them), as it always was.
size_t date_line_end(const std::string &run) {
    size_t i = 0;
    for (int chars = 0; chars < 98 && i < run.size(); ++chars) {
        if (run[i] == '\r' && i + 1 < run.size() && run[i + 1] == '\n') ++i;
        if (run[i++] == '\n') break;
    }
    return i;
}

int put_back_at_exit(int code) {
    if (!g_set_aside) return code;
    if (comb_gtnd() != 2) return code;
    say_comb_failure();
    return code == 0 ? 8 : code;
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
    const bool absolute = ABS_CALLING == 1;
    int ALLCALLED = NETFILE || absolute ? 1 : 0;
    // Lines from before the absolute check do not count: an absolute node
    // reached earlier whose bag still waits is called again. A log that is
    // shorter now was written anew and counts whole.
    long from = 0;
    if (NETFILE && absolute) {
        if (dos_fseek(NETFILE.get(), 0, SEEK_END) != 0) read_failed(log_path);
        if (dos_ftell(NETFILE.get()) >= g_abs_mark) from = g_abs_mark;
        if (dos_fseek(NETFILE.get(), from, SEEK_SET) != 0) read_failed(log_path);
    }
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
        if (absolute)
            for (const std::string &done : g_abs_done)
                if (line_names_node(done.c_str(), OUTBOUND)) reached = true;
        if (NETFILE) {
            char NETLOG[40];
            while (dos_fgets(NETLOG, 40, NETFILE.get()))
                if (line_names_node(NETLOG, OUTBOUND)) reached = true;
            if (dos_ferror(NETFILE.get())) {
                errno = dos_ferror(NETFILE.get());
                read_failed(log_path);
            }
            if (dos_fseek(NETFILE.get(), from, SEEK_SET) != 0) read_failed(log_path);
        }
        if (!reached) {
            ALLCALLED = 0;
            ++this_pri;
            write_run_node_line(DATFILE.get(), e);
        }
    }
    NETFILE.reset();
    write_block_end(DATFILE.get(), this_pri);
    close_block(DATFILE);
    return ALLCALLED;
}

void absolute_done(std::vector<std::string> done) {
    const std::string log_path = gt_file("GTNETDAY.LOG");
    long mark = 0;
    if (DosFile f{dos_fopen(log_path, "rb")}) {
        if (dos_fseek(f.get(), 0, SEEK_END) != 0 || (mark = dos_ftell(f.get())) < 0)
            read_failed(log_path);
    } else if (dos_exists(log_path)) {
        error_opening(log_path);
    }
    g_abs_done = std::move(done);
    g_abs_mark = mark;
}

int comb_gtnd() {
    g_set_aside = false;
    const std::string gtnd = gt_file("$$GTND$$.$$$"), temp = gt_file("$$TEMP$$.$$$");
    const std::string comb = gt_file("$$COMB$$.$$$"), day = gt_file("GTNETDAY.LOG");
    // An earlier run was ended after its log had been put together.
    if (dos_exists(comb)) return finish_combined();
    if (!dos_exists(gtnd)) return 1;

    // The day's log first, its last line ended, then the run's lines less
    // its date line. Nothing is taken away until the whole is on the disk.
    std::string whole, run;
    if (!read_whole(gtnd, &whole, false)) return failed("Read", gtnd);
    if (!read_whole(day, &run, true)) return failed("Read", day);
    if (!whole.empty() && whole.back() != '\n') whole += "\r\n";
    whole.append(run, date_line_end(run), std::string::npos);
    if (!write_new(temp, comb, whole)) return failed("Write", comb);
    return finish_combined();
}

void say_comb_failure() {
    say_io_failure(g_failed_what, g_failed_path, g_failed_errno);
}

int set_aside_daylog() {
    const std::string gtnd = gt_file("$$GTND$$.$$$"), day = gt_file("GTNETDAY.LOG");
    if (dos_exists(gtnd) || dos_exists(gt_file("$$COMB$$.$$$"))) {
        if (comb_gtnd() == 2) return 2;
    }
    if (dos_exists(day)) {
        // Only a log that can be read is set aside.
        if (!DosFile(dos_fopen(day, "rb"))) return 3;
        if (dos_rename(day, gtnd) != 0) return 1;
    }
    dos_at_exit(put_back_at_exit);
    g_set_aside = true;
    g_abs_done.clear();
    g_abs_mark = 0;
    return 0;
}
