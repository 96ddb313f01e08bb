// Child programs and the command interpreter. Arguments are split from the
// DOS command tail and handed over as they are: no shell ever reads them.
#include "pc/dos.h"
#include "pc/dos_names.h"
#include "pc/face.h"
#include "pc/run_signals.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Only blanks and tabs separate, and runs of them count as one: " A  B" gives "A" and "B". Quotes
// are ordinary characters. An empty or blank tail gives no words.
std::vector<std::string> split_tail(const std::string &tail) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < tail.size()) {
        while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t'))
            ++i;
        size_t j = i;
        while (j < tail.size() && tail[j] != ' ' && tail[j] != '\t')
            ++j;
        if (j > i) words.push_back(tail.substr(i, j - i));
        i = j;
    }
    return words;
}

// The pointers lead into the strings of `args`, which must outlive the result and stay unchanged.
// The closing null is what execve needs to find the end.
std::vector<char *> c_argv(std::vector<std::string> &args) {
    std::vector<char *> v;
    for (auto &a : args)
        v.push_back(a.data());
    v.push_back(nullptr);
    return v;
}

// Runs `exe` with `args` (args[0] is the program name) and waits, the way
// system() does: SIGINT and SIGQUIT ignored here meanwhile, SIGCHLD held.
// An exec that fails comes back through a close-on-exec pipe.
int run_child(const std::string &exe, std::vector<std::string> args) {
    // Both argument lists are ready before the fork, so the child has nothing left to allocate.
    // `args` must hold at least the program name, which this list replaces with the shell and the
    // file.
    std::vector<std::string> sh_args = {"/bin/sh", exe};
    sh_args.insert(sh_args.end(), args.begin() + 1, args.end());
    std::vector<char *> argv = c_argv(args);
    std::vector<char *> sh_argv = c_argv(sh_args);

    int pfd[2];
    if (pipe2(pfd, O_CLOEXEC) != 0) return -1;

    // Buffered output goes out now, so that it comes before anything the child prints.
    std::fflush(nullptr);
    face_before_child();

    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    struct sigaction old_int {
    }, old_quit{};
    sigaction(SIGINT, &ign, &old_int);
    sigaction(SIGQUIT, &ign, &old_quit);
    sigset_t chld, old_mask;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    // With SIGCHLD held, no handler for it can run before waitpid below has collected the status.
    sigprocmask(SIG_BLOCK, &chld, &old_mask);

    pid_t pid = fork();
    if (pid == 0) {
        // An ignored signal and a blocked mask both survive an exec, so the child puts back what
        // was in force before.
        sigaction(SIGINT, &old_int, nullptr);
        sigaction(SIGQUIT, &old_quit, nullptr);
        sigprocmask(SIG_SETMASK, &old_mask, nullptr);
        close(pfd[0]);
        execve(exe.c_str(), argv.data(), environ);
        // ENOEXEC means an executable file in no format the kernel knows, such as a script without
        // a "#!" line; the shell is given it instead.
        if (errno == ENOEXEC) execve(sh_argv[0], sh_argv.data(), environ);
        int e = errno;
        ssize_t w = write(pfd[1], &e, sizeof e);
        (void)w;
        // _exit leaves the parent's exit handlers and stdio buffers, copied by the fork, alone.
        _exit(127);
    }

    int exec_errno = 0;
    int status = 0;
    bool waited = false;
    if (pid < 0) {
        exec_errno = errno;
    } else {
        // Our copy of the write end must go first, or the read below would never see the end of
        // the pipe when the exec succeeds.
        close(pfd[1]);
        pfd[1] = -1;
        int e = 0;
        ssize_t r;
        do {
            r = read(pfd[0], &e, sizeof e);
        } while (r < 0 && errno == EINTR);
        // A full int is the errno of a failed exec; a successful one closes the pipe and the read
        // gives 0 bytes.
        if (r == static_cast<ssize_t>(sizeof e)) exec_errno = e;
        pid_t w;
        run_signals_child(pid);
        // A child whose exec failed is waited for as well, so that no zombie stays behind.
        do {
            w = waitpid(pid, &status, 0);
        } while (w < 0 && errno == EINTR);
        run_signals_child(0);
        waited = w == pid;
    }
    close(pfd[0]);
    if (pfd[1] >= 0) close(pfd[1]);

    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    face_after_child();

    // errno is set only here because the restoring calls above may change it. The child's exit
    // code 127 is not reported in this case.
    if (exec_errno != 0) {
        errno = exec_errno;
        return -1;
    }
    if (!waited) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // The shell's convention: a child killed by SIGKILL (9) gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

bool is_regular(const std::string &host) {
    struct stat st;
    return stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The names a command word may stand for, in the order DOS tries them.
std::vector<std::string> candidates(const std::string &word) {
    std::vector<std::string> names = {word};
    size_t base = word.find_last_of("\\/:");
    // Only a dot after the last separator counts as an extension: "..\TOOL" still gets the three
    // endings, "TOOL.EXE" is tried as it stands.
    if (word.find('.', base == std::string::npos ? 0 : base + 1) == std::string::npos)
        for (const char *ext : {".COM", ".EXE", ".BAT"})
            names.push_back(word + ext);
    return names;
}

std::string find_command(const std::string &word) {
    // A word with a drive or directory is looked for there alone, never along PATH.
    if (word.find_first_of("\\/:") != std::string::npos) {
        for (const auto &name : candidates(word)) {
            std::string host = dos_host_path(name);
            if (is_regular(host)) return host;
        }
        return {};
    }
    // The current directory comes before PATH, as in DOS. An empty PATH element also becomes ""
    // and so means the current directory again.
    std::vector<std::string> dirs = {""};
    if (const char *path = std::getenv("PATH")) {
        std::string p = path;
        size_t i = 0;
        while (true) {
            size_t j = p.find(':', i);
            dirs.push_back(p.substr(i, j == std::string::npos ? std::string::npos : j - i));
            if (j == std::string::npos) break;
            i = j + 1;
        }
    }
    for (const auto &dir : dirs)
        for (const auto &name : candidates(word)) {
            std::string found = dos_lookup_name_(dir, name);
            if (found.empty()) continue;
            std::string host = dos_join_(dir, found);
            if (is_regular(host)) return host;
        }
    return {};
}

} // namespace

// No search and no added extension here: `path` must name the file itself. `name` is only what the
// program sees as its argv[0].
int dos_spawn(const std::string &path, const std::string &name, const std::string &tail) {
    std::string host = dos_host_path(path);
    if (host.empty()) {
        errno = ENOENT;
        return -1;
    }
    std::vector<std::string> args = {name};
    for (auto &w : split_tail(tail))
        args.push_back(std::move(w));
    return run_child(host, std::move(args));
}

int dos_system(const std::string &command) {
    std::vector<std::string> words = split_tail(command);
    if (words.empty()) {
        errno = ENOENT;
        return -1;
    }
    const std::string word = words[0];
    if (dos_same_name_(word, "COMMAND.COM") || dos_same_name_(word, "COMMAND")) {
        std::string shell = dos_comspec();
        words[0] = shell;
        return run_child(shell, std::move(words));
    }
    std::string host = find_command(word);
    if (host.empty()) {
        errno = ENOENT;
        return -1;
    }
    // A match in the current directory has no slash yet. With "./" in front, sh takes it for a
    // path even if the name begins with a dash.
    if (host.find('/') == std::string::npos) host = "./" + host;
    if (access(host.c_str(), X_OK) == 0) return run_child(host, std::move(words));
    // A batch file without a run bit: the host's interpreter reads it.
    words[0] = host;
    // The list is now "sh", the batch file, then the words of the command; run_child takes the
    // first as the program name.
    words.insert(words.begin(), "sh");
    return run_child("/bin/sh", std::move(words));
}

std::string dos_comspec() {
    const char *shell = std::getenv("SHELL");
    return shell && *shell ? shell : "/bin/sh";
}
