// DOS programs in DOSBox. DOSBox returns no exit code of its own, so the
// program runs from a generated batch that writes ERRORLEVEL to a file.
#include "pc/dosbox.h"

#include "pc/child.h"
#include "pc/dos.h"
#include "pc/run_signals.h"
#include "pc/transcript.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct DRIVE {
    char letter;
    std::string root; // canonical host directory
};

const char *const BATCH = "RUSHPOLL.BAT";
const char *const RESULT = "ERRLEVEL.TXT";
const char *const NO_CONF = "DOSBOX.CNF";

// Shared by the LOG_FILE objects of one process: the first empties the log and later ones append,
// so it keeps this process's earlier runs.
bool g_log_started = false;
std::string g_failure;

std::string env_text(const char *name) {
    const char *v = dos_getenv(name);
    return v ? v : "";
}

// Resolves links and dots as far as the path exists and drops trailing slashes, so that holds can
// compare paths as plain text. On an error the path is used as given.
std::string canonical(const std::string &p) {
    std::error_code ec;
    fs::path c = fs::weakly_canonical(fs::path(p), ec);
    std::string s = ec ? p : c.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// Compares whole components: "/srv/bbs" holds "/srv/bbs/x" but not "/srv/bbs2", where the
// character after the root is "2". The root "/" needs its own case because it already ends in the
// slash looked for.
bool holds(const std::string &root, const std::string &path) {
    if (root == "/") return path.size() >= 1 && path[0] == '/';
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

// A name DOS can hold as it is: 1-8 characters, at most one dot, 1-3 after it.
bool dos_83(const std::string &n) {
    const size_t dot = n.find('.');
    const std::string base = n.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : n.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
    if (dot != std::string::npos && (ext.empty() || ext.find('.') != std::string::npos))
        return false;
    for (unsigned char c : n)
        if (c != '.' && (c <= ' ' || c >= 127 || std::strchr("\"*+,/:;<=>?[\\]|", c))) return false;
    return true;
}

std::string upper(std::string s) {
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Text DOSBox's shell would read as something else: redirection, pipes,
// line ends, quotes (in a MOUNT path).
bool shell_safe(const std::string &s, bool in_quotes) {
    for (unsigned char c : s) {
        if (c < ' ' || c == '<' || c == '>' || c == '|') return false;
        if (in_quotes && c == '"') return false;
    }
    return true;
}

// "%" is the batch file's variable mark.
std::string batch_text(const std::string &s) {
    std::string out;
    for (char c : s) {
        out += c;
        if (c == '%') out += '%';
    }
    return out;
}

// The drive table for one run, which turns host paths into DOS ones. reach may add a drive, so the
// MOUNT lines can be written only after its last call.
struct DOS_VIEW {
    std::vector<DRIVE> drives;

    bool mounted(char letter) const {
        return std::any_of(drives.begin(), drives.end(),
                           [&](const DRIVE &d) { return d.letter == letter; });
    }
    void mount(char letter, const std::string &root) {
        // Z stays out because DOSBox keeps its own commands there. The first mount of a letter
        // wins; a repeat is ignored.
        if (letter < 'A' || letter > 'Y' || mounted(letter)) return;
        drives.push_back({letter, canonical(root)});
    }
    // The DOS path of host path `host` (absolute), or "".
    std::string dos_path(const std::string &host) const {
        // The longest root that holds the path wins, but only if the rest is spelled in 8.3 names.
        // With C: on /srv and D: on /srv/bbs-system-files, the path /srv/bbs-system-files/doors
        // fails on C:, as its first name has 16 characters, and becomes D:\DOORS.
        const std::string path = canonical(host);
        const DRIVE *best = nullptr;
        for (const DRIVE &d : drives)
            if (holds(d.root, path) && (!best || d.root.size() > best->root.size())) {
                // Only a path DOS can spell counts.
                std::string rest = d.root == "/" ? path.substr(1) : path.substr(d.root.size());
                bool ok = true;
                size_t i = 0;
                while (ok && i < rest.size()) {
                    while (i < rest.size() && rest[i] == '/')
                        ++i;
                    size_t j = rest.find('/', i);
                    if (j == std::string::npos) j = rest.size();
                    if (j > i && !dos_83(rest.substr(i, j - i))) ok = false;
                    i = j;
                }
                if (ok) best = &d;
            }
        if (!best) return {};
        std::string rest = best->root == "/" ? path.substr(1) : path.substr(best->root.size());
        std::string out = std::string(1, best->letter) + ":\\";
        for (char c : rest)
            if (c != '/' || (out.back() != '\\')) out += c == '/' ? '\\' : c;
        if (out.size() > 3 && out.back() == '\\') out.pop_back();
        return upper(out);
    }
    // A letter of its own for `dir` when DOS cannot reach it yet: ""
    // when every letter is taken.
    std::string reach(const std::string &dir) {
        std::string p = dos_path(dir);
        if (!p.empty()) return p;
        // dir becomes the root of the new drive, so its own name need not fit 8.3. Letters are
        // tried from Y down, and A to C are not handed out.
        for (char l = 'Y'; l >= 'D'; --l)
            if (!mounted(l)) {
                mount(l, dir);
                return std::string(1, l) + ":\\";
            }
        return {};
    }
};

int drive_letter_of(const std::string &dos_path) {
    if (dos_path.size() >= 2 && dos_path[1] == ':' &&
        std::isalpha(static_cast<unsigned char>(dos_path[0])))
        return std::toupper(static_cast<unsigned char>(dos_path[0]));
    return 0;
}

std::string find_on_path(const std::string &name) {
    if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : "";
    const std::string path = env_text("PATH");
    size_t i = 0;
    // The bound includes path.size() so that an empty last entry is seen too: with "/bin:" the
    // second round starts at 5 and tries the current directory, which an empty entry means.
    while (i <= path.size()) {
        size_t j = path.find(':', i);
        if (j == std::string::npos) j = path.size();
        std::string dir = path.substr(i, j - i);
        if (dir.empty()) dir = ".";
        std::string full = dir + "/" + name;
        struct stat st;
        if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(full.c_str(), X_OK) == 0)
            return full;
        i = j + 1;
    }
    return {};
}

std::string gt_dir_host() {
    std::string gt = env_text("GTPATH");
    if (gt.empty()) return {};
    if (gt.back() != '\\' && gt.back() != '/') gt += '\\';
    return dos_host_path(gt);
}

// The private directory DOSBox sees as one more drive; gone with it.
struct SCRATCH {
    std::string dir;
    SCRATCH() {
        std::string base = env_text("TMPDIR");
        // The directory is later put in quotes in a MOUNT command, so a TMPDIR that would break
        // that line is passed over for /tmp.
        if (base.empty() || !shell_safe(base, true)) base = "/tmp";
        std::string templ = base + "/rushpoll-dosbox-XXXXXX";
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data())) dir = buf.data();
    }
    ~SCRATCH() {
        if (dir.empty()) return;
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    SCRATCH(const SCRATCH &) = delete;
    SCRATCH &operator=(const SCRATCH &) = delete;
};

struct LOG_FILE {
    int fd = -1;
    LOG_FILE() {
        const std::string path = dosbox_log_path();
        int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
        if (!g_log_started) flags |= O_TRUNC;
        fd = open(path.c_str(), flags, 0666);
        if (fd < 0) fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
        g_log_started = true;
    }
    ~LOG_FILE() {
        if (fd >= 0) close(fd);
    }
    LOG_FILE(const LOG_FILE &) = delete;
    LOG_FILE &operator=(const LOG_FILE &) = delete;
    void line(const std::string &text) const {
        std::string s = text + "\n";
        size_t done = 0;
        while (fd >= 0 && done < s.size()) {
            ssize_t w = write(fd, s.data() + done, s.size() - done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) break;
            done += static_cast<size_t>(w);
        }
    }
};

bool write_text_file(const std::string &path, const std::string &bytes) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered bytes may be written only in fclose, so its result counts as well. It comes first
    // in the test so that the file is closed after a short write too.
    return std::fclose(f) == 0 && ok;
}

// The exit code the batch wrote, or -1.
int read_result(const std::string &path) {
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return -1;
    char buf[16] = {};
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    int code = 0;
    size_t i = 0;
    for (; i < n && std::isdigit(static_cast<unsigned char>(buf[i])); ++i)
        code = code * 10 + (buf[i] - '0');
    // The digits end at the space or line end after the number, so "37" followed by a space gives
    // 37. No digits, more than three, or a value over 255 gives -1.
    if (i == 0 || i > 3 || code > 255) return -1;
    return code;
}

std::vector<std::string> names_in(const std::string &list) {
    std::vector<std::string> names;
    std::string cur;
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

bool headless() {
    if (env_text("RUSHPOLL_DOSBOX_WINDOW") != "1") return true;
    return env_text("DISPLAY").empty() && env_text("WAYLAND_DISPLAY").empty();
}

std::vector<std::string> dosbox_environment() {
    std::vector<std::string> env;
    const bool quiet = headless();
    for (char **e = environ; *e; ++e) {
        std::string kv = *e;
        // The caller's own settings are dropped before the dummy ones are added, since with a name
        // present twice it is up to the reader which one counts.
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

void cannot_start(const std::string &what, int err) {
    g_failure = what;
    std::fprintf(stderr, "Rushpoll: %s\n", what.c_str());
    // errno is set last because the output above can change it.
    errno = err;
}

std::string clock_text() {
    std::time_t t = std::time(nullptr);
    char buf[32] = "";
    if (const std::tm *tm = std::localtime(&t))
        std::strftime(buf, sizeof buf, "%m-%d-%y %H:%M:%S", tm);
    return buf;
}

} // namespace

std::vector<std::string> dosbox_screen_tail(int) {
    return {};
}

std::string dosbox_failure() {
    return g_failure;
}

// With GTPATH unset, or naming no existing directory, the log is /dev/null.
std::string dosbox_log_path() {
    const std::string gt = gt_dir_host();
    if (gt.empty()) return "/dev/null";
    struct stat st;
    if (stat(gt.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "/dev/null";
    std::string g = env_text("GTPATH");
    if (g.back() != '\\' && g.back() != '/') g += '\\';
    return dos_host_path(g + "RUSHPOLL.DBX");
}

// Checks the request, builds the drive table and then the batch, and runs it under DOSBox. Returns
// the program's exit code, 0 to 255; 128 plus the signal's number when a signal ended the run; or
// -1 with errno set and the reason kept for dosbox_failure.
int dosbox_run(const std::string &host, const std::string &tail) {
    const std::string file = fs::path(host).filename().string();
    const std::string dosbox_name =
        env_text("RUSHPOLL_DOSBOX").empty() ? "dosbox" : env_text("RUSHPOLL_DOSBOX");
    const std::string dosbox = find_on_path(dosbox_name);
    const std::string needs = upper(file) + " is a DOS program and needs DOSBox";
    if (dosbox.empty()) {
        cannot_start(needs + ", which was not found: install it (apt-get install dosbox) or "
                             "name it in RUSHPOLL_DOSBOX",
                     ENOENT);
        return -1;
    }

    LOG_FILE log;
    log.line("== " + clock_text() + " " + host + tail);
    auto refuse = [&](const std::string &why, int err) {
        log.line(why);
        cannot_start(needs + "; " + why + " (see " + dosbox_log_path() + ")", err);
        return -1;
    };

    const std::string conf = env_text("RUSHPOLL_DOSBOX_CONF");
    if (!conf.empty() && access(conf.c_str(), R_OK) != 0)
        return refuse("RUSHPOLL_DOSBOX_CONF names no readable file: " + conf, ENOENT);
    if (tail.size() > 126 || !shell_safe(tail, false))
        return refuse("its command tail cannot be given to DOS: " + tail, EINVAL);
    if (!dos_83(file)) return refuse("DOS cannot name the program " + file, EINVAL);

    // The drives the program knows.
    DOS_VIEW view;
    // The three sources below may name one letter twice; mount keeps the first. Drive numbers
    // count from 0, so 2 from dos_getdisk means C.
    for (char l = 'A'; l <= 'Y'; ++l) {
        const std::string var = std::string("RUSHPOLL_DRIVE_") + l;
        if (!env_text(var.c_str()).empty()) view.mount(l, dos_drive_root(l - 'A'));
    }
    const int current = dos_getdisk();
    view.mount(static_cast<char>('A' + current), dos_drive_root(current));
    const std::string gtpath = env_text("GTPATH");
    // GTPATH may be a host path, which needs a drive found or made for it, or a DOS path, whose
    // drive is mounted under its own letter.
    const bool gt_is_host = !gtpath.empty() && gtpath[0] == '/';
    if (int l = drive_letter_of(gtpath)) view.mount(static_cast<char>(l), dos_drive_root(l - 'A'));

    SCRATCH scratch;
    if (scratch.dir.empty())
        return refuse("no temporary directory: " + std::string(std::strerror(errno)), errno);
    // A letter is set aside for the scratch drive before reach hands any out, and adding it to the
    // table keeps reach from giving it away. With Y free, Y is taken here and reach starts at X.
    char spare = 0;
    for (char l = 'Y'; l >= 'D' && !spare; --l)
        if (!view.mounted(l)) spare = l;
    if (!spare) return refuse("no drive letter is free for the exit code", EMFILE);
    // The scratch drive is mounted by DOSBox's command line, not by the batch.
    view.drives.push_back({spare, canonical(scratch.dir)});

    std::string dos_gtpath;
    if (gt_is_host) {
        dos_gtpath = view.reach(gtpath);
        if (dos_gtpath.empty()) return refuse("no drive letter is free for " + gtpath, EMFILE);
        if (gtpath.back() == '/' && dos_gtpath.back() != '\\') dos_gtpath += '\\';
    } else {
        dos_gtpath = gtpath;
        std::replace(dos_gtpath.begin(), dos_gtpath.end(), '/', '\\');
    }
    const std::string prog_dir = view.reach(fs::path(host).parent_path().string());
    char cwd_buf[4096];
    const std::string cwd = getcwd(cwd_buf, sizeof cwd_buf) ? cwd_buf : "/";
    const std::string dos_cwd = view.reach(cwd);
    if (prog_dir.empty() || dos_cwd.empty())
        return refuse("no drive letter is free for its directory", EMFILE);
    const std::string program = prog_dir + (prog_dir.back() == '\\' ? "" : "\\") + upper(file);

    // Z: is DOSBox's own drive and is not remounted here, so no drive is unmounted while it is the
    // current one.
    std::string bat = "@ECHO OFF\r\nZ:\r\n";
    for (const DRIVE &d : view.drives) {
        // The batch is being read from this drive, so unmounting it here would pull the file away.
        if (d.letter == spare) continue;
        if (!shell_safe(d.root, true)) return refuse("DOSBox cannot mount " + d.root, EINVAL);
        // A configuration may have mounted the letter already, and MOUNT refuses one in use, so it
        // is freed first.
        bat += std::string("MOUNT -u ") + d.letter + "\r\n";
        bat += std::string("MOUNT ") + d.letter + " \"" + batch_text(d.root) + "\"\r\n";
    }
    auto set_var = [&](const std::string &name, const std::string &value) {
        if (value.empty()) return;
        if (!shell_safe(value, false)) {
            log.line(name + " is left out: DOS cannot hold its value");
            return;
        }
        bat += "SET " + name + "=" + batch_text(value) + "\r\n";
    };
    set_var("GTPATH", dos_gtpath);
    set_var("PROMPT", env_text("PROMPT"));
    // GTPATH and PROMPT are set above, and the list must not replace the translated GTPATH with
    // the raw one.
    for (const std::string &name : names_in(env_text("RUSHPOLL_DOS_ENV")))
        if (name != "GTPATH" && name != "PROMPT") set_var(name, env_text(name.c_str()));
    bat += dos_cwd.substr(0, 2) + "\r\nCD " + dos_cwd.substr(2) + "\r\n";
    // Without CALL a batch program would not return here, and the lines that save its exit code
    // would never run.
    const bool is_batch =
        upper(file).size() > 4 && upper(file).substr(upper(file).size() - 4) == ".BAT";
    std::string args = tail;
    if (!args.empty() && args[0] != ' ' && args[0] != '\t') args = " " + args;
    bat += std::string(is_batch ? "CALL " : "") + program + batch_text(args) + "\r\n";
    // Logged at this point so that the 255 test lines added below stay out of the log.
    log.line(bat.substr(0, bat.size()));
    bat += "SET RUSHRC=0\r\n";
    // IF ERRORLEVEL n is true for n and above, so the tests must rise and the last match stands:
    // code 3 sets 1, 2 and 3, and no later line changes it. Code 0 matches none and keeps the 0
    // set before.
    for (int n = 1; n <= 255; ++n)
        bat += "IF ERRORLEVEL " + std::to_string(n) + " SET RUSHRC=" + std::to_string(n) + "\r\n";
    // The file lands in scratch.dir, where read_result looks for it once DOSBox has ended. The
    // percent signs are not doubled because the variable must be expanded here.
    bat += std::string("ECHO %RUSHRC% >") + spare + ":\\" + RESULT + "\r\n";
    bat += "SET RUSHRC=\r\n";

    const std::string bat_path = scratch.dir + "/" + BATCH;
    std::string conf_path = conf;
    if (conf_path.empty()) conf_path = scratch.dir + "/" + NO_CONF;
    if ((conf.empty() && !write_text_file(conf_path, "")) || !write_text_file(bat_path, bat))
        return refuse("cannot write " + bat_path + ": " + std::strerror(errno), errno);

    // The -c commands run in this order: put the scratch directory on its letter, call the batch,
    // leave. Without EXIT DOSBox would stay at its prompt and child_run would keep waiting.
    const std::vector<std::string> argv = {dosbox,
                                           "-conf",
                                           conf_path,
                                           "-c",
                                           std::string("MOUNT -u ") + spare,
                                           "-c",
                                           std::string("MOUNT ") + spare + " \"" + scratch.dir +
                                               "\"",
                                           "-c",
                                           std::string("CALL ") + spare + ":\\" + BATCH,
                                           "-c",
                                           "EXIT"};
    const std::vector<std::string> env = dosbox_environment();
    CHILD_IO io;
    io.out_fd = log.fd;
    io.env = &env;
    const int ended = child_run(dosbox, argv, io);
    if (ended < 0) {
        // Saved before log.line, whose write may change errno.
        const int e = errno;
        log.line(std::string("DOSBox did not start: ") + std::strerror(e));
        cannot_start(needs + ", which did not start (" + dosbox + ": " + std::strerror(e) +
                         "): install it (apt-get install dosbox) or name it in RUSHPOLL_DOSBOX",
                     e);
        return -1;
    }
    const int code = read_result(scratch.dir + "/" + RESULT);
    // A code in the file counts before DOSBox's own end: the program had finished, even if DOSBox
    // was killed afterwards.
    if (code >= 0) {
        log.line("exit code " + std::to_string(code));
        transcript_text("DOSBox ran " + program + ": exit code " + std::to_string(code) + "\n");
        return code;
    }
    // child_run reports a signal as 256 plus its number; the caller gets it the shell's way, so
    // SIGTERM, 15, comes in as 271 and leaves as 143.
    if (ended >= 256) {
        log.line("DOSBox was ended by signal " + std::to_string(ended - 256));
        return 128 + (ended - 256);
    }
    // Ctrl-C on the terminal ends DOSBox in good order, without the code.
    if (const int sig = run_signals_pending() ? run_signals_pending() : child_interrupt()) {
        log.line("DOSBox ended after signal " + std::to_string(sig));
        return 128 + sig;
    }
    // DOSBox's status says nothing about the program, so even 0 counts as a failure here.
    return refuse("DOSBox ended (status " + std::to_string(ended) + ") without its exit code",
                  ENOEXEC);
}
