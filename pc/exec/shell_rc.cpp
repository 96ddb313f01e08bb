#include "pc/exec/shell_rc.h"

#include "pc/machine/host_write.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Kind { other, bash, posix, zsh };

bool starts(const std::string &s, const char *prefix) {
    return s.rfind(prefix, 0) == 0;
}

// What the shell is, by the name of the program behind links (/bin/sh is
// dash or bash); it never sees its own name, which is COMMAND.COM.
Kind kind_of(const std::string &shell) {
    char real[PATH_MAX];
    if (realpath(shell.c_str(), real) == nullptr) return Kind::other;
    const char *slash = std::strrchr(real, '/');
    const std::string name = slash ? slash + 1 : real;
    if (starts(name, "bash")) return Kind::bash;
    if (starts(name, "zsh")) return Kind::zsh;
    // The shells that read the file named by ENV when interactive.
    for (const char *posix : {"sh", "dash", "ash", "ksh", "mksh", "lksh", "posh", "busybox"})
        if (name == posix || (starts(name, posix) && name.size() > std::strlen(posix) &&
                              (name[std::strlen(posix)] == '9' || name[std::strlen(posix)] == '-')))
            return Kind::posix;
    return Kind::other;
}

// A word for the shell that stays as it is: in single quotes.
std::string quoted(const std::string &s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

// A name in double quotes that the shell still expands, as it does ENV.
std::string expanded(const std::string &s) {
    std::string q = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\' || c == '`') q += '\\';
        q += c;
    }
    return q + "\"";
}

// The directory must be one word of the shell's command tail, which is split
// on blanks, and a name ENV can carry without expansion.
bool plain_path(const char *p) {
    if (p == nullptr || p[0] != '/') return false;
    for (const char *c = p; *c; ++c)
        if (!(std::isalnum(static_cast<unsigned char>(*c)) || std::strchr("/._-+", *c)))
            return false;
    return true;
}

bool write_private(const std::string &path, const std::string &text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool all = host_write_all(fd, text.data(), text.size()) == text.size();
    return close(fd) == 0 && all;
}

void set_for_shell(ShellRc &rc, const char *name, const std::string &value) {
    const char *old = std::getenv(name);
    rc.saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name, value.c_str(), 1);
}

// Puts back, in a generated file, a variable as the user had it.
std::string restore_line(const char *name, const char *value) {
    if (value == nullptr) return std::string("unset ") + name + "\n";
    return std::string(name) + "=" + quoted(value) + "\nexport " + name + "\n";
}

std::string bash_rc(const std::string &mark) {
    std::string m;
    for (char c : mark) {
        if (c == '\\') m += '\\';
        m += c;
    }
    return "# Rushpoll's DOS shell: the user's own start-up file, then the mark.\n"
           "if [ -f ~/.bashrc ]; then . ~/.bashrc; fi\n"
           "PS1=" +
           quoted(m) + "\"$PS1\"\n";
}

std::string posix_rc(const std::string &mark) {
    const char *env = std::getenv("ENV");
    std::string text = "# Rushpoll's DOS shell: the user's own ENV file, then the mark.\n" +
                       restore_line("ENV", env);
    if (env && *env) text += "if [ -r " + expanded(env) + " ]; then . " + expanded(env) + "; fi\n";
    return text + "PS1=" + quoted(mark) + "\"${PS1-\\$ }\"\n";
}

std::string zsh_env(const std::string &dir) {
    const char *zdotdir = std::getenv("ZDOTDIR");
    std::string text = "# Rushpoll's DOS shell: the user's own .zshenv; ours stay in use.\n";
    // zsh takes PROMPT from the environment as its prompt: the DOS prompt
    // there is not the user's.
    if (const char *prompt = std::getenv("PROMPT"))
        text += "if [[ $PS1 == " + quoted(prompt) + " ]]; then PS1='%m%# '; fi\n";
    text += restore_line("ZDOTDIR", zdotdir);
    text += "if [[ -f \"${ZDOTDIR:-$HOME}/.zshenv\" ]]; then source \"${ZDOTDIR:-$HOME}/.zshenv\"; "
            "fi\n"
            "if (( ${+ZDOTDIR} )); then rushpoll_zdotdir=$ZDOTDIR; fi\n"
            "ZDOTDIR=" +
            quoted(dir) + "\n";
    return text;
}

std::string zsh_rc(const std::string &mark) {
    std::string m;
    for (char c : mark) {
        if (c == '%') m += '%';
        m += c;
    }
    return "# Rushpoll's DOS shell: the user's own .zshrc, then the mark.\n"
           "if (( ${+rushpoll_zdotdir} )); then ZDOTDIR=$rushpoll_zdotdir; else unset ZDOTDIR; fi\n"
           "unset rushpoll_zdotdir\n"
           "if [[ -f \"${ZDOTDIR:-$HOME}/.zshrc\" ]]; then source \"${ZDOTDIR:-$HOME}/.zshrc\"; "
           "fi\n"
           "PS1=" +
           quoted(m) + "$PS1\n";
}

void remove_dir(const std::string &dir) {
    for (const char *name : {"bashrc", "env", ".zshenv", ".zshrc"})
        unlink((dir + "/" + name).c_str());
    rmdir(dir.c_str());
}

} // namespace

ShellRc::~ShellRc() {
    if (!dir.empty()) remove_dir(dir);
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
        if (it->second)
            setenv(it->first.c_str(), it->second->c_str(), 1);
        else
            unsetenv(it->first.c_str());
    }
}

int shell_rc_open(ShellRc &rc, const std::string &shell, const std::string &mark) {
    const Kind kind = kind_of(shell);
    if (kind == Kind::other) return 0;
    const char *tmp = std::getenv("TMPDIR");
    std::string templ = std::string(plain_path(tmp) ? tmp : "/tmp") + "/rushpoll-sh-XXXXXX";
    if (mkdtemp(templ.data()) == nullptr) return -1; // mode 0700
    const std::string dir = templ;
    bool ok = false;
    switch (kind) {
    case Kind::bash:
        ok = write_private(dir + "/bashrc", bash_rc(mark));
        if (ok) rc.tail = "--rcfile " + dir + "/bashrc";
        break;
    case Kind::posix:
        ok = write_private(dir + "/env", posix_rc(mark));
        if (ok) set_for_shell(rc, "ENV", dir + "/env");
        break;
    case Kind::zsh:
        ok = write_private(dir + "/.zshenv", zsh_env(dir)) &&
             write_private(dir + "/.zshrc", zsh_rc(mark));
        if (ok) set_for_shell(rc, "ZDOTDIR", dir);
        break;
    case Kind::other: break;
    }
    if (!ok) {
        remove_dir(dir);
        return -1;
    }
    rc.dir = dir;
    return 0;
}
