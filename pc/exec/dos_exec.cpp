// Child programs and the command interpreter. Arguments are split from the
// DOS command tail and handed over as they are: no shell ever reads them.
#include "pc/exec/dos_exec.h"

#include "pc/dos/dos.h"
#include "pc/dos/dos_names.h"
#include "pc/exec/child.h"
#include "pc/exec/dosbox.h"
#include "pc/exec/host_path.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Turns a DOS path or a command line into a running child and a result code. dos_spawn and
// dos_system each resolve a host file, let start_of choose between direct exec, DOSBox and
// refusal, and send failures through helpers that set g_failure, g_failure_errno and errno
// together and return -1. A later success does not clear that pair, so dos_exec_failure and
// dos_exec_errno tell of the present call only right after a -1. dos_spawn_check makes the same
// choice without starting anything. Words are split on blanks and tabs alone; quotes have no
// meaning here.
std::vector<std::string> split_tail(const std::string &tail) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < tail.size()) {
        while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t'))
            ++i;
        size_t j = i;
        while (j < tail.size() && tail[j] != ' ' && tail[j] != '\t')
            ++j;
        // Blanks at the end of the tail leave i and j both at its size; without this test they
        // would add an empty argument.
        if (j > i) words.push_back(tail.substr(i, j - i));
        i = j;
    }
    return words;
}

// How a child program starts: a host executable (ELF, or "#!") directly;
// else a .COM, .EXE or .BAT is a DOS program for DOSBox; anything else
// cannot be started. A file we cannot read is left to exec to judge.
enum class StartWay { host, dos, none };

bool has_dos_extension(const std::string &host) {
    const size_t slash = host.find_last_of('/');
    const std::string name = host.substr(slash == std::string::npos ? 0 : slash + 1);
    // Five characters are the least: "A.COM" has a name before its extension, a bare ".COM" does
    // not.
    if (name.size() < 5 || name[name.size() - 4] != '.') return false;
    const std::string ext = name.substr(name.size() - 4);
    return dos_same_name_(ext, ".COM") || dos_same_name_(ext, ".EXE") ||
           dos_same_name_(ext, ".BAT");
}

// The content is judged before the name, so a "#!" script called X.BAT still runs on the host. A
// missing or unreadable file counts as host too, because exec then gives the errno that names the
// real cause.
StartWay start_of(const std::string &host) {
    struct stat st;
    if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return StartWay::host;
    const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return StartWay::host;
    unsigned char head[4] = {};
    ssize_t n;
    do {
        n = read(fd, head, sizeof head);
    } while (n < 0 && errno == EINTR);
    close(fd);
    if (n < 0) return StartWay::host;
    if (n >= 2 && head[0] == '#' && head[1] == '!') return StartWay::host;
    // The literal is in two pieces because "\x7fE" would read the E as one more hex digit. A file
    // shorter than four bytes fails n == 4 and goes on to its extension.
    if (n == 4 && std::memcmp(head,
                              "\x7f"
                              "ELF",
                              4) == 0)
        return StartWay::host;
    return has_dos_extension(host) ? StartWay::dos : StartWay::none;
}

int run_host(const std::string &exe, const std::vector<std::string> &args) {
    const int r = child_run(exe, args);
    // child_run reports signal N as 256 + N: SIGTERM (15) comes as 271 and leaves as 143. A -1
    // passes through with errno untouched.
    return r >= 256 ? 128 + (r - 256) : r;
}

// The command tail: what follows the first word, as written.
std::string tail_of(const std::string &command) {
    size_t i = command.find_first_not_of(" \t");
    if (i == std::string::npos) return {};
    // The blanks before the tail stay in it: "FOO  a b" gives "  a b", and "FOO" alone gives an
    // empty tail.
    i = command.find_first_of(" \t", i);
    return i == std::string::npos ? std::string() : command.substr(i);
}

bool is_regular(const std::string &host) {
    struct stat st;
    return stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The names a command word may stand for, in the order DOS tries them.
std::vector<std::string> candidates(const std::string &word) {
    std::vector<std::string> names = {word};
    size_t base = word.find_last_of("\\/:");
    // Only the part after the last separator is searched for a dot, so "..\FOO" counts as having
    // no extension and gets all three.
    if (word.find('.', base == std::string::npos ? 0 : base + 1) == std::string::npos)
        for (const char *ext : {".COM", ".EXE", ".BAT"})
            names.push_back(word + ext);
    return names;
}

// The first regular file wins and directories are passed over. Run bits are not looked at here; a
// file without one is found and then fails at its start with that reason.
std::string find_command(const std::string &word) {
    if (word.find_first_of("\\/:") != std::string::npos) {
        for (const auto &name : candidates(word)) {
            std::string host = dos_host_path(name);
            if (is_regular(host)) return host;
        }
        return {};
    }
    std::vector<std::string> dirs = {""};
    for (std::string &dir : host_path_dirs())
        dirs.push_back(std::move(dir));
    // Directories are the outer loop: FOO.BAT in the current directory goes before FOO.COM further
    // along PATH.
    for (const auto &dir : dirs)
        for (const auto &name : candidates(word)) {
            std::string found = dos_lookup_name_(dir, name);
            if (found.empty()) continue;
            std::string host = dos_join_(dir, found);
            if (is_regular(host)) return host;
        }
    return {};
}

std::string g_failure;
int g_failure_errno = 0;

// The reason a start of `host` failed with `err`, as a sysop reads it.
std::string reason_of(const std::string &host, int err) {
    struct stat st;
    // The file is looked at again here, so its present state can give a plainer reason than `err`
    // alone.
    if (host.empty() || stat(host.c_str(), &st) != 0)
        return err == ENOENT || err == ENOTDIR || host.empty() ? "no such file"
                                                               : std::strerror(err);
    if (S_ISDIR(st.st_mode)) return "a directory, not a program";
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    if (err == EACCES && access(host.c_str(), X_OK) != 0) return "not executable: no run bit";
    if (err == ENOEXEC) return "neither a host program nor a DOS .COM, .EXE or .BAT";
    return std::strerror(err);
}

int failed(const std::string &host, int err) {
    g_failure = reason_of(host, err);
    g_failure_errno = err;
    // Set last, since the stat and access calls in reason_of may have changed it.
    errno = err;
    return -1;
}

// A child that could not be started keeps errno; its reason is noted.
int started(const std::string &host, int r) {
    if (r >= 0) return r;
    // A failure that left errno at 0 is given ENOEXEC, so callers never see -1 without a cause.
    const int e = errno ? errno : ENOEXEC;
    return failed(host, e);
}

// A DOS program DOSBox could not run: DOSBox's side says why.
int dos_started(int r) {
    if (r >= 0) return r;
    const int e = errno ? errno : ENOEXEC;
    g_failure = dosbox_failure();
    g_failure_errno = e;
    errno = e;
    return -1;
}

} // namespace

std::string dos_exec_failure() {
    return g_failure;
}

int dos_exec_errno() {
    return g_failure_errno;
}

// Only returns text: g_failure and errno's noted copy keep what the last real start left there.
std::string dos_spawn_check(const std::string &path) {
    const std::string host = dos_host_path(path);
    struct stat st;
    if (host.empty() || stat(host.c_str(), &st) != 0) return reason_of(host, ENOENT);
    if (!S_ISREG(st.st_mode)) return reason_of(host, EACCES);
    switch (start_of(host)) {
    case StartWay::host: return access(host.c_str(), X_OK) == 0 ? "" : reason_of(host, EACCES);
    case StartWay::dos: return dosbox_start_check(host);
    case StartWay::none: break;
    }
    return reason_of(host, ENOEXEC);
}

int dos_spawn(const std::string &path, const std::string &name, const std::string &tail) {
    std::string host = dos_host_path(path);
    if (host.empty()) return failed(host, ENOENT);
    std::vector<std::string> args = {name};
    for (auto &w : split_tail(tail))
        args.push_back(std::move(w));
    switch (start_of(host)) {
    case StartWay::host: return started(host, run_host(host, args));
    case StartWay::dos:
        // A DOS COMSPEC: the shell stays the host's.
        if (dos_same_name_(name, "COMMAND.COM") || dos_same_name_(name, "COMMAND"))
            return started(dos_comspec(), run_host(dos_comspec(), args));
        // DOSBox gets the tail unsplit, because the split words have lost the spacing a DOS
        // program may read.
        return dos_started(dosbox_run(host, tail));
    case StartWay::none: break;
    }
    return failed(host, ENOEXEC);
}

int dos_system(const std::string &command) {
    std::vector<std::string> words = split_tail(command);
    if (words.empty()) return failed("", ENOENT);
    const std::string word = words[0];
    // Tested before find_command, so a COMMAND.COM lying on PATH is not picked up.
    if (dos_same_name_(word, "COMMAND.COM") || dos_same_name_(word, "COMMAND")) {
        std::string shell = dos_comspec();
        words[0] = shell;
        return started(shell, run_host(shell, words));
    }
    std::string host = find_command(word);
    if (host.empty()) return failed(host, ENOENT);
    // A file in the current directory can come back as a bare name; "./" makes it a path that no
    // later step can take for a name to look up on PATH.
    if (host.find('/') == std::string::npos) host = "./" + host;
    switch (start_of(host)) {
    case StartWay::host: return started(host, run_host(host, words));
    case StartWay::dos: return dos_started(dosbox_run(host, tail_of(command)));
    case StartWay::none: break;
    }
    return failed(host, ENOEXEC);
}

std::string dos_comspec() {
    // A SHELL that is set but empty counts as unset.
    const char *shell = std::getenv("SHELL");
    return shell && *shell ? shell : "/bin/sh";
}
