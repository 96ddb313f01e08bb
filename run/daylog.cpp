#include "run/daylog.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "config/config.h"
#include "pc/dos/console.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_rewrite.h"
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
const char *g_failed_why = nullptr; // a reason of our own instead of errno's

int failed(const char *what, const std::string &path) {
    g_failed_why = nullptr;
    g_failed_what = what;
    g_failed_path = path;
    g_failed_errno = errno ? errno : EIO;
    return 2;
}

// The whole file, byte for byte; a missing file is empty when `may_miss`.
// The program's own files are never read through a link.
bool read_raw(const std::string &path, std::string *out, bool may_miss, bool own = false) {
    out->clear();
    DosFile f(own ? dos_fopen_own(path, "rb") : dos_fopen(path, "rb"));
    if (!f) return may_miss && errno == ENOENT;
    char block[64 << 10];
    for (size_t n; (n = dos_fread(block, 1, sizeof block, f.get())) > 0;)
        out->append(block, n);
    if (dos_ferror(f.get())) {
        errno = dos_ferror(f.get());
        return false;
    }
    return true;
}

// A Ctrl-Z at the very end is DOS's end mark, not part of the log.
std::string without_end_mark(std::string s) {
    if (!s.empty() && s.back() == CTRL_Z) s.pop_back();
    return s;
}

bool read_whole(const std::string &path, std::string *out, bool may_miss) {
    if (!read_raw(path, out, may_miss, true)) return false;
    *out = without_end_mark(std::move(*out));
    return true;
}

uint64_t checksum(const std::string &s, size_t n) {
    uint64_t h = 14695981039346656037ull; // FNV-1a
    for (size_t i = 0; i < n && i < s.size(); ++i)
        h = (h ^ static_cast<unsigned char>(s[i])) * 1099511628211ull;
    return h;
}

// The last line of $$COMB$$.$$$ (cut before it becomes GTNETDAY.LOG): which
// run put it together, the length and checksum of the log it holds, and of
// the run's log it was made from, so that lines added to GTNETDAY.LOG since
// are found and kept.
struct COMB_MARK {
    long pid = 0, made = 0;
    unsigned long long body = 0, body_sum = 0, run = 0, run_sum = 0;
};
constexpr const char *MARK_HEAD = "RUSHPOLL COMBINED";

std::string mark_text(const std::string &body, const std::string &run) {
    char line[200];
    std::snprintf(line, sizeof line,
                  "%s pid=%ld made=%ld body=%zu sum=%016llx run=%zu sum=%016llx\r\n", MARK_HEAD,
                  static_cast<long>(getpid()), static_cast<long>(std::time(nullptr)), body.size(),
                  static_cast<unsigned long long>(checksum(body, body.size())), run.size(),
                  static_cast<unsigned long long>(checksum(run, run.size())));
    return line;
}

// The log `comb` holds, when its mark says it is whole; false otherwise.
bool read_mark(const std::string &comb, std::string *body, COMB_MARK *m) {
    if (comb.size() < 2 || comb.compare(comb.size() - 2, 2, "\r\n") != 0) return false;
    const size_t at = comb.rfind('\n', comb.size() - 3);
    const size_t from = at == std::string::npos ? 0 : at + 1;
    const std::string line = comb.substr(from);
    int used = 0;
    if (std::sscanf(line.c_str(),
                    "RUSHPOLL COMBINED pid=%ld made=%ld body=%llu sum=%llx run=%llu sum=%llx\r\n%n",
                    &m->pid, &m->made, &m->body, &m->body_sum, &m->run, &m->run_sum, &used) != 6 ||
        static_cast<size_t>(used) != line.size() || m->body != from)
        return false;
    *body = comb.substr(0, from);
    return checksum(*body, body->size()) == m->body_sum;
}

// `bytes` as the new file `to`: written beside it under a name of its own,
// committed, then renamed into place.
bool write_new(const std::string &to, const std::string &bytes) {
    std::string temp;
    const int fd = dos_create_temp(to, &temp);
    if (fd < 0) return false;
    bool ok = dos_write(fd, bytes.data(), static_cast<unsigned>(bytes.size())) ==
                  static_cast<int>(bytes.size()) &&
              dos_commit(fd) == 0;
    int e = errno;
    if (dos_close(fd) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (ok && dos_replace(temp, to) == 0) return true;
    if (ok) e = errno;
    dos_remove(temp);
    errno = e;
    return false;
}

// A file kept for the sysop: the start says which and why.
int kept(const std::string &path, const char *why) {
    g_failed_what = "Use";
    g_failed_path = path;
    g_failed_errno = 0;
    g_failed_why = why;
    return 2;
}

// The last step of a recombination: the finished log in $$COMB$$.$$$ (with
// whatever was added to the run's log since it was made) takes the place of
// the run's log, then the set-aside copy and $$COMB$$.$$$ go. A start after
// a kill at any step finishes the work; a $$COMB$$.$$$ this program did not
// make, or a GTNETDAY.LOG it cannot account for, is left alone.
int finish_combined() {
    const std::string gtnd = gt_file("$$GTND$$.$$$"), comb = gt_file("$$COMB$$.$$$");
    const std::string day = gt_file("GTNETDAY.LOG");
    std::string raw, body, now;
    COMB_MARK m;
    if (!read_raw(comb, &raw, false, true)) {
        if (errno == ELOOP) return kept(comb, "a symbolic link, not a file this program made");
        return failed("Read", comb);
    }
    if (!read_mark(raw, &body, &m)) return kept(comb, "not a whole log this program put together");
    if (!read_raw(day, &now, true)) return failed("Read", day);
    const bool in_place =
        !body.empty() && now.size() >= body.size() && checksum(now, body.size()) == m.body_sum;
    const bool run_log = now.size() >= m.run && checksum(now, m.run) == m.run_sum;
    if (!in_place) {
        if (!run_log) return kept(day, "changed since the day's log was put together");
        // Lines a mailer added to the run's log after the kill.
        if (now.size() > m.run) {
            body = without_end_mark(std::move(body));
            body.append(now, m.run, std::string::npos);
        }
        if (!write_new(day, body)) return failed("Write", day);
    }
    if (dos_remove(gtnd) != 0 && errno != ENOENT) return failed("Write", gtnd);
    if (dos_remove(comb) != 0 && errno != ENOENT) return failed("Write", comb);
    if (dos_commit_dir(comb) != 0) return failed("Write", comb);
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

std::string combined_file(const std::string &body, const std::string &run) {
    return body + mark_text(body, run);
}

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
    const std::string gtnd = gt_file("$$GTND$$.$$$");
    const std::string comb = gt_file("$$COMB$$.$$$"), day = gt_file("GTNETDAY.LOG");
    // An earlier run was ended after its log had been put together.
    if (dos_exists(comb) || dos_is_link(comb)) return finish_combined();
    if (!dos_exists(gtnd)) return 1;

    // The day's log first, its last line ended, then the run's lines less
    // its date line. Nothing is taken away until the whole is on the disk.
    std::string whole, raw;
    if (!read_whole(gtnd, &whole, false)) return failed("Read", gtnd);
    if (!read_raw(day, &raw, true)) return failed("Read", day);
    const std::string run = without_end_mark(raw);
    if (!whole.empty() && whole.back() != '\n') whole += "\r\n";
    whole.append(run, date_line_end(run), std::string::npos);
    // A line MDRIVER left unended is ended too: the mark needs a line of
    // its own, and the next line written must not join it.
    if (!whole.empty() && whole.back() != '\n') whole += "\r\n";
    if (!write_new(comb, whole + mark_text(whole, raw))) return failed("Write", comb);
    return finish_combined();
}

void say_comb_failure() {
    if (!g_failed_why) {
        say_io_failure(g_failed_what, g_failed_path, g_failed_errno);
        return;
    }
    err_sound();
    con_textcolor(12);
    con_cprintf("\r\nERROR! Unable to %s %s: %s (kept as it is)\n\n\r", g_failed_what,
                shown_path(g_failed_path).c_str(), g_failed_why);
}

int set_aside_daylog() {
    const std::string gtnd = gt_file("$$GTND$$.$$$"), day = gt_file("GTNETDAY.LOG");
    const std::string comb = gt_file("$$COMB$$.$$$");
    // What killed recombinations left half written (we hold the lock).
    dos_remove_stale_temps(comb);
    dos_remove_stale_temps(day);
    if (dos_exists(gtnd) || dos_exists(comb) || dos_is_link(comb)) {
        if (comb_gtnd() == 2) return 2;
    }
    if (dos_exists(day)) {
        // Only a log that can be read is set aside.
        if (!DosFile(dos_fopen(day, "rb"))) return 3;
        if (dos_rename(day, gtnd) != 0) return 1;
    }
    dos_at_exit(put_back_at_exit);
    g_set_aside = true;
    if (dos_commit_dir(gtnd) != 0) return 1;
    g_abs_done.clear();
    g_abs_mark = 0;
    return 0;
}
