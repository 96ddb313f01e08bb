// DOS programs in DOSBox. DOSBox returns no exit code of its own, so the
// program runs from a generated batch that writes ERRORLEVEL to a file.
#include "pc/exec/dosbox.h"

#include "pc/dos/dos.h"
#include "pc/dos/dos_names.h"
#include "pc/dos/dos_rewrite.h"
#include "pc/exec/child.h"
#include "pc/exec/dosbox_plan.h"
#include "pc/exec/dosbox_text.h"
#include "pc/exec/host_path.h"
#include "pc/exec/run_signals.h"
#include "pc/face/transcript.h"
#include "pc/machine/host_write.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs one DOS program in DOSBox and works out its exit code from files left in a scratch
// directory. dosbox_run checks its input, has dosbox_plan lay out the files and arguments, starts
// DOSBox with its output going to the log, and passes the end status to outcome, which must read
// the result and screen files before ScratchDir removes them. State outlives a call in three
// places: g_log_started lets only the first log of the run begin anew, g_failure holds the last
// reason, and g_screen the last screen.
bool g_log_started = false;
// Separate from the variable of the same name in dos_exec.cpp; dos_started copies it over through
// dosbox_failure.
std::string g_failure;

// Unset and empty variables look the same to callers: both give "".
std::string env_text(const char *name) {
    const char *v = dos_getenv(name);
    return v ? v : "";
}

std::string find_on_path(const std::string &name) {
    if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : "";
    for (std::string dir : host_path_dirs()) {
        // An empty PATH entry means the current directory.
        if (dir.empty()) dir = ".";
        std::string full = dir + "/" + name;
        struct stat st;
        // The regular-file test is needed because directories usually carry the execute bit too
        // and would pass access.
        if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(full.c_str(), X_OK) == 0)
            return full;
    }
    return {};
}

std::string gt_dir_host() {
    std::string gt = env_text("GTPATH");
    if (gt.empty()) return {};
    // With the separator added, "C:\GT" and "C:\GT\" both read as a directory. back() needs the
    // test for empty above.
    if (gt.back() != '\\' && gt.back() != '/') gt += '\\';
    return dos_host_path(gt);
}

// dosbox_remove_stale takes apart the names ScratchDir builds: this prefix, the process id, a dash
// and six characters. A change to the form has to be made in both.
const char *const SCRATCH_PREFIX = "rushpoll-dosbox-";

std::string scratch_base() {
    std::string base = env_text("TMPDIR");
    // DOSBox's command line would read a "%" in it.
    if (base.empty() || !dosbox_shell_safe(base, true) || base.find('%') != std::string::npos)
        base = "/tmp";
    return base;
}

// The private directory DOSBox sees as one more drive; gone with it. Its
// name carries the owner's process id, so that what a killed run left can
// be told from a directory in use.
struct ScratchDir {
    // Empty when the directory could not be made; dosbox_run tests this before using it.
    std::string dir;
    ScratchDir() {
        std::string templ =
            scratch_base() + "/" + SCRATCH_PREFIX + std::to_string(getpid()) + "-XXXXXX";
        // mkdtemp writes the final name over the X's, so it needs a writable buffer that ends in a
        // null byte.
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data())) dir = buf.data();
    }
    ~ScratchDir() {
        if (dir.empty()) return;
        // With an error code, a failed removal is passed over instead of throwing out of the
        // destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // A copy would remove the directory while the other object still uses it.
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
};

} // namespace

int dosbox_log_open(const std::string &host, bool anew) {
    if (host == "/dev/null") return open(host.c_str(), O_RDWR | O_CLOEXEC);
    // Made anew at the run's first DOSBox start, appended to after; a
    // link in its place is refused (ELOOP), never written through.
    // (A file removed since is made again: O_NOFOLLOW still refuses a link.)
    const int fd =
        anew ? dos_create_new(host)
             : open(host.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    // Gives the new file the append mode that later opens ask for directly, so lines from here and
    // DOSBox's own output all land at the end. F_SETFL leaves the access mode alone, so the file
    // can still be read back.
    if (fd >= 0 && anew) fcntl(fd, F_SETFL, O_APPEND);
    return fd;
}

namespace {

// Owns the log's descriptor for one dosbox_run; the child only borrows it through ChildIo.
struct DosboxLog {
    int fd = -1;
    bool link = false; // a symbolic link stood in its place
    DosboxLog() {
        const std::string path = dosbox_log_path();
        fd = dosbox_log_open(path, !g_log_started);
        // errno has to be read before the open of /dev/null below can change it.
        link = fd < 0 && errno == ELOOP;
        // Without a usable log the lines and DOSBox's output still need somewhere to go, so the
        // start can carry on.
        if (fd < 0) fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
        g_log_started = true;
    }
    ~DosboxLog() {
        if (fd >= 0) close(fd);
    }
    DosboxLog(const DosboxLog &) = delete;
    DosboxLog &operator=(const DosboxLog &) = delete;
    void line(const std::string &text) const {
        const std::string s = text + "\n";
        if (fd >= 0) host_write_all(fd, s.data(), s.size());
    }
};

bool write_text_file(const std::string &path, const std::string &bytes) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the test so that the file is closed even after a short write. Its
    // result counts as well: a full disk may show only when the buffer is flushed.
    return std::fclose(f) == 0 && ok;
}

// The whole of a small file the helper wrote; "" when there is none.
std::string read_small_file(const std::string &path) {
    std::string bytes;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    char buf[4096];
    size_t n;
    // The size is tested before each read: sixteen full reads of 4096 bytes reach 65536 and end
    // the loop, and the rest of a longer file is left unread.
    while (bytes.size() < 65536 && (n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.append(buf, n);
    std::fclose(f);
    return bytes;
}

std::vector<std::string> names_in(const std::string &list) {
    std::vector<std::string> names;
    std::string cur;
    // The added blank ends the last name inside the loop: "A,B_1" gives A and B_1.
    for (char c : list + " ") {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            cur += c;
        } else if (!cur.empty()) {
            names.push_back(cur);
            cur.clear();
        }
    }
    return names;
}

// A window needs both RUSHPOLL_DOSBOX_WINDOW set to exactly "1" and a display to open it on.
bool headless() {
    if (env_text("RUSHPOLL_DOSBOX_WINDOW") != "1") return true;
    return env_text("DISPLAY").empty() && env_text("WAYLAND_DISPLAY").empty();
}

std::vector<std::string> dosbox_environment() {
    std::vector<std::string> env;
    const bool quiet = headless();
    for (char **e = environ; *e; ++e) {
        std::string kv = *e;
        // The inherited entries are dropped before the dummy ones are added; with two of the same
        // name it would be up to the reader which one counts.
        if (quiet && (kv.rfind("SDL_VIDEODRIVER=", 0) == 0 || kv.rfind("SDL_AUDIODRIVER=", 0) == 0))
            continue;
        env.push_back(kv);
    }
    if (quiet) {
        env.push_back("SDL_VIDEODRIVER=dummy");
        env.push_back("SDL_AUDIODRIVER=dummy");
    }
    return env;
}

// outcome opens these by exact spelling, and host file names are told apart by case, so what runs
// inside DOSBox has to leave them in upper case.
const char *const HELPER_RESULT = "RUSHRUN.RES";
const char *const HELPER_SCREEN = "RUSHRUN.SCR";

// Shared by dosbox_start_check and dosbox_run, so the check and the real start give the same
// words.
const char *const DOSBOX_MISSING = "a DOS program, and DOSBox was not found: install it "
                                   "(apt-get install dosbox) or name it in RUSHPOLL_DOSBOX";

// The rows of the last DOS child's screen.
std::vector<std::string> g_screen;

void cannot_start(const std::string &host, const std::string &why, int err) {
    g_failure = why;
    std::fprintf(stderr, "Rushpoll: %s: %s\n", host.c_str(), why.c_str());
    // Set after the message, because fprintf may change errno and dos_started reads it next.
    errno = err;
}

// Text for a one-line message: control characters as "?".
std::string shown_plain(std::string s) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and accented
    // letters would turn into "?".
    for (char &c : s)
        if (static_cast<unsigned char>(c) < ' ') c = '?';
    return s;
}

// A RUSHPOLL_DOSBOX that names nothing runnable gives "" and does not fall back to "dosbox" on
// PATH.
std::string dosbox_program() {
    const std::string name =
        env_text("RUSHPOLL_DOSBOX").empty() ? "dosbox" : env_text("RUSHPOLL_DOSBOX");
    return find_on_path(name);
}

// DOSBox says that it could not open a port or a file only in its own
// output (RUSHPOLL.DBX): a board whose own DOSBox still holds the modem
// would otherwise poll nobody without a word. Such lines go to the
// transcript as well.
void say_dosbox_failures(int fd, off_t from) {
    char buf[16 << 10];
    // `from` is the log's length before this start, so lines of earlier programs are not repeated.
    // pread leaves the file position alone, and only the first 16384 bytes after `from` are looked
    // at.
    const ssize_t n = pread(fd, buf, sizeof buf, from);
    if (n <= 0) return;
    const std::string out(buf, static_cast<size_t>(n));
    size_t i = 0;
    while (i < out.size()) {
        size_t e = out.find('\n', i);
        if (e == std::string::npos) e = out.size();
        std::string line = out.substr(i, e - i);
        i = e + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        // The match is made on a lower-case copy, so the transcript gets the line with its own
        // capitals.
        std::string low = line;
        for (char &c : low)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (low.find("could not") != std::string::npos) transcript_text("DOSBox: " + line + "\n");
    }
}

std::string clock_text() {
    std::time_t t = std::time(nullptr);
    char buf[32] = "";
    // When localtime fails the buffer keeps its empty start value, and the log line simply has no
    // time.
    if (const std::tm *tm = std::localtime(&t))
        std::strftime(buf, sizeof buf, "%m-%d-%y %H:%M:%S", tm);
    return buf;
}

// GTPATH\RUSHPOLL.SCR gets the screen as text, RUSHPOLL.DBX its rows that
// show anything.
void keep_screen(const DosboxLog &log) {
    // This also guards the back() below: an empty GTPATH makes the log path /dev/null, so g is not
    // empty after this line.
    if (dosbox_log_path() == "/dev/null") return;
    std::string text;
    for (const std::string &row : g_screen)
        text += row + "\r\n";
    std::string g = env_text("GTPATH");
    if (g.back() != '\\' && g.back() != '/') g += '\\';
    const std::string path = g + "RUSHPOLL.SCR";
    std::string temp;
    // The text goes to a temporary file that then replaces RUSHPOLL.SCR, so a failed write leaves
    // the old screen file whole.
    const int fd = dos_create_temp(path, &temp);
    bool ok = fd >= 0;
    if (ok) {
        ok = dos_write(fd, text.data(), static_cast<unsigned>(text.size())) ==
             static_cast<int>(text.size());
        // dos_close stands first so that the descriptor is closed after a failed write too.
        ok = dos_close(fd) == 0 && ok;
        ok = ok && dos_replace(temp, path) == 0;
        if (!ok) dos_remove(temp);
    }
    if (!ok) log.line("cannot write " + dos_host_path(path) + ": " + std::strerror(errno));
    const std::vector<std::string> shown = dosbox_rows_tail(g_screen, 25);
    if (shown.empty()) return;
    log.line("screen at exit:");
    for (const std::string &row : shown)
        log.line(row);
}

// The run's drives, directories and variables, as a DOS start needs them.
DosboxSetting setting(const std::string &host, const std::string &tail, const std::string &dosbox,
                      const std::string &conf, const std::string &scratch) {
    DosboxSetting s{host, tail, dosbox, conf, scratch};
    for (char l = 'A'; l <= 'Y'; ++l) {
        const std::string var = std::string("RUSHPOLL_DRIVE_") + l;
        // dos_drive_root counts drives from 0, so C is passed as 2.
        if (!env_text(var.c_str()).empty()) s.drives.emplace_back(l, dos_drive_root(l - 'A'));
    }
    const int current = dos_getdisk();
    // A letter can be entered twice, as when the current drive also has its RUSHPOLL_DRIVE_
    // variable; dosbox_plan is handed both entries.
    s.drives.emplace_back(static_cast<char>('A' + current), dos_drive_root(current));
    s.gtpath = env_text("GTPATH");
    if (const int l = dosbox_drive_letter(s.gtpath))
        s.drives.emplace_back(static_cast<char>(l), dos_drive_root(l - 'A'));
    s.gt_host = gt_dir_host();
    char cwd_buf[4096];
    // When the current directory cannot be read, the root stands in for it.
    s.cwd = getcwd(cwd_buf, sizeof cwd_buf) ? cwd_buf : "/";
    s.prompt = env_text("PROMPT");
    // A name listed in RUSHPOLL_DOS_ENV but not set is still handed on, with an empty value.
    for (const std::string &name : names_in(env_text("RUSHPOLL_DOS_ENV")))
        s.vars.emplace_back(name, env_text(name.c_str()));
    return s;
}

// A start that could not be made or came to nothing: said in DOSBox's log
// and on standard error.
int refused(const DosboxLog &log, const std::string &host, const std::string &why, int err) {
    // The log gets the bare reason; standard error and g_failure also get the log's path, so the
    // reader knows where to look. The -1 lets callers return this call directly.
    log.line(why);
    cannot_start(host, why + " (see " + dosbox_log_path() + ")", err);
    return -1;
}

// What became of a start that DOSBox ran (`ended` as child_run gives it):
// the program's exit code, 128 + the signal that ended it, or -1 when it
// did not run, with DOS's reason and what it left on the screen.
int outcome(const DosboxLog &log, const std::string &host, const DosboxPlan &plan,
            const std::string &scratch, int ended) {
    // The screen is taken before the result is judged, so it is kept for programs that ran as well
    // as for those that failed.
    const std::string cells = read_small_file(scratch + "/" + HELPER_SCREEN);
    if (!cells.empty()) {
        g_screen = dosbox_screen_rows(cells);
        keep_screen(log);
    }
    const std::string res = read_small_file(scratch + "/" + HELPER_RESULT);
    const DosStart started = dosbox_start_result(res);
    // A code that was read settles the matter, whatever `ended` says: the program had finished
    // even if a signal ended DOSBox afterwards.
    if (started.kind == 'R') {
        const std::string code = std::to_string(started.code);
        log.line("exit code " + code);
        transcript_text("DOSBox ran " + plan.program + ": exit code " + code + "\n");
        return started.code;
    }
    // What DOS showed of a start that failed is kept with its reason.
    auto failed = [&](const std::string &why, int err) {
        refused(log, host, why, err);
        const std::vector<std::string> shown = dosbox_screen_tail(5);
        if (!shown.empty())
            transcript_text(dos_upper(fs::path(host).filename().string()) +
                            " left on the DOS screen:\n");
        for (const std::string &row : shown)
            transcript_text(row + "\n");
        return -1;
    };
    // Any other kind that is not 0 means a reason for the failed start was found. With 0 there is
    // no result at all, and the way DOSBox ended has to explain it.
    if (started.kind)
        return failed(dosbox_start_reason(started, plan.program, plan.dos_cwd), ENOEXEC);
    if (ended >= 256) {
        log.line("DOSBox was ended by signal " + std::to_string(ended - 256));
        // Signal 15 arrives as 271 and is returned as 143.
        return 128 + (ended - 256);
    }
    // Ctrl-C on the terminal ends DOSBox in good order, without the code.
    if (const int sig = run_signals_pending() ? run_signals_pending() : child_interrupt()) {
        // A signal pending for the run goes before one noted by child_interrupt. SIGINT, number 2,
        // gives 130.
        log.line("DOSBox ended after signal " + std::to_string(sig));
        return 128 + sig;
    }
    // With neither a result nor a signal, even status 0 from DOSBox counts as a failed start.
    return failed("DOSBox ended (status " + std::to_string(ended) + ") without its exit code",
                  ENOEXEC);
}

} // namespace

std::vector<std::string> dosbox_screen_tail(int n) {
    return dosbox_rows_tail(g_screen, n);
}

std::string dosbox_failure() {
    return g_failure;
}

// The text "/dev/null" stands for no log, and dosbox_log_open and keep_screen compare with it. It
// is returned when GTPATH is empty or is not an existing directory.
std::string dosbox_log_path() {
    const std::string gt = gt_dir_host();
    if (gt.empty()) return "/dev/null";
    struct stat st;
    if (stat(gt.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "/dev/null";
    std::string g = env_text("GTPATH");
    if (g.back() != '\\' && g.back() != '/') g += '\\';
    return dos_host_path(g + "RUSHPOLL.DBX");
}

// Makes the same tests of the DOSBox program, the configuration file and the DOS name as
// dosbox_run, and has to be kept in step with it. The command tail, the log and the scratch
// directory are not tried here.
std::string dosbox_start_check(const std::string &host) {
    if (dosbox_program().empty()) return DOSBOX_MISSING;
    const std::string conf = env_text("RUSHPOLL_DOSBOX_CONF");
    if (!conf.empty() && access(conf.c_str(), R_OK) != 0)
        return "RUSHPOLL_DOSBOX_CONF names no readable file: " + conf;
    const std::string file = fs::path(host).filename().string();
    if (!dos_83_name(file)) return "DOS cannot name the program " + file;
    return {};
}

int dosbox_remove_stale() {
    // Only the present base is searched; what a run with another TMPDIR left behind stays there.
    const std::string base = scratch_base();
    std::vector<std::string> stale;
    if (DIR *d = opendir(base.c_str())) {
        const size_t prefix = std::strlen(SCRATCH_PREFIX);
        while (const dirent *e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.compare(0, prefix, SCRATCH_PREFIX) != 0) continue;
            const size_t dash = name.find('-', prefix);
            // The dash and six characters after it make 7. The prefix has 16 characters, so with
            // process id 1234 the dash is at 20 and the whole name is 27 long.
            if (dash == std::string::npos || dash == prefix || name.size() != dash + 7) continue;
            const std::string digits = name.substr(prefix, dash - prefix);
            // Nine digits at most keep the number below the limit of a 32-bit integer, so stol
            // cannot overflow and throw.
            if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) {
                    return std::isdigit(static_cast<unsigned char>(c));
                }))
                continue;
            // kill with signal 0 sends nothing and only asks whether the process exists. ESRCH
            // alone proves the owner gone; a process id taken over by another process keeps the
            // directory for now.
            const pid_t pid = static_cast<pid_t>(std::stol(digits));
            // A living owner (or one we may not signal) keeps it.
            if (pid <= 0 || pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH) continue;
            const std::string path = base + "/" + name;
            struct stat st;
            // lstat does not follow a symbolic link, so a link with a fitting name is passed over,
            // as is a directory of another user.
            if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
                continue;
            // Collected first and removed after closedir, so the directory does not change while
            // readdir walks it.
            stale.push_back(path);
        }
        closedir(d);
    }
    int removed = 0;
    for (const std::string &path : stale) {
        std::error_code ec;
        fs::remove_all(path, ec);
        // A directory that could be removed only in part is not counted.
        if (!ec) ++removed;
    }
    return removed;
}

int dosbox_run(const std::string &host, const std::string &tail) {
    // Cleared first, so a start that fails early does not show the screen of the program before
    // it.
    g_screen.clear();
    const std::string file = fs::path(host).filename().string();
    const std::string dosbox = dosbox_program();
    if (dosbox.empty()) {
        cannot_start(host, DOSBOX_MISSING, ENOENT);
        return -1;
    }

    // Opened only once DOSBox is found, so a missing DOSBox neither makes a log nor uses up the
    // run's fresh start of one.
    DosboxLog log;
    log.line("== " + clock_text() + " " + host + tail);
    if (const int n = dosbox_remove_stale())
        log.line("removed " + std::to_string(n) + " scratch director" + (n == 1 ? "y" : "ies") +
                 " of ended runs");
    auto refuse = [&](const std::string &why, int err) { return refused(log, host, why, err); };
    // DOSBox's output is never written through a link someone planted.
    if (log.link) {
        cannot_start(host,
                     dosbox_log_path() + " is a symbolic link: Rushpoll writes no file through one",
                     ELOOP);
        return -1;
    }

    const std::string conf = env_text("RUSHPOLL_DOSBOX_CONF");
    if (!conf.empty() && access(conf.c_str(), R_OK) != 0)
        return refuse("RUSHPOLL_DOSBOX_CONF names no readable file: " + conf, ENOENT);
    // A tail of 126 characters passes and one of 127 is refused. Tab is the one control character
    // let through; a line break would cut the command in two.
    if (tail.size() > 126 ||
        std::any_of(tail.begin(), tail.end(), [](unsigned char c) { return c < ' ' && c != '\t'; }))
        return refuse("its command tail cannot be given to DOS: " + shown_plain(tail), EINVAL);
    if (!dos_83_name(file)) return refuse("DOS cannot name the program " + file, EINVAL);

    // Has to live until outcome has read its files. Each return from here on removes the directory
    // with all that is in it.
    ScratchDir scratch;
    if (scratch.dir.empty())
        return refuse("no temporary directory: " + std::string(std::strerror(errno)), errno);
    const DosboxPlan plan = dosbox_plan(setting(host, tail, dosbox, conf, scratch.dir));
    // The plan's notes are written before its refusal is looked at, so the log shows them in
    // either case.
    for (const std::string &line : plan.log)
        log.line(line);
    for (const std::string &line : plan.left_out)
        std::fprintf(stderr, "Rushpoll: %s: %s\n", host.c_str(), line.c_str());
    if (!plan.why.empty()) return refuse(plan.why, plan.err);
    for (const auto &[name, bytes] : plan.files)
        if (!write_text_file(scratch.dir + "/" + name, bytes))
            return refuse("cannot write in " + scratch.dir + ": " + std::strerror(errno), errno);
    // io.env only points at this list, so it must outlive child_run.
    const std::vector<std::string> dosbox_env = dosbox_environment();
    ChildIo io;
    io.out_fd = log.fd;
    io.env = &dosbox_env;
    // Remembers where DOSBox's output will begin, for say_dosbox_failures; -1 when the position
    // cannot be had, and the search is then left out.
    const off_t log_before = lseek(log.fd, 0, SEEK_END);
    const int ended = child_run(dosbox, plan.argv, io);
    if (log_before >= 0) say_dosbox_failures(log.fd, log_before);
    if (ended < 0) {
        const int e = errno;
        log.line(std::string("DOSBox did not start: ") + std::strerror(e));
        cannot_start(host,
                     "a DOS program, and DOSBox did not start (" + dosbox + ": " +
                         std::strerror(e) +
                         "): install it (apt-get install dosbox) or name it in RUSHPOLL_DOSBOX",
                     e);
        return -1;
    }
    return outcome(log, host, plan, scratch.dir, ended);
}
