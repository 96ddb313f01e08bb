// Start-up files for the host shell that stands in for COMMAND.COM. bash,
// sh, dash and zsh show PS1, not PROMPT, and set it in the user's own
// start-up files; the generated files read those and then put a mark in
// front of PS1. They live in a private directory that goes when the shell
// has ended.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct ShellRc {
    std::string tail; // the shell's arguments (bash: --rcfile FILE)
    std::string dir;  // the directory of the files; empty: none were made
    // Variables set for the shell (ENV, ZDOTDIR) and their old values.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;

    ShellRc() = default;
    ShellRc(const ShellRc &) = delete;
    ShellRc &operator=(const ShellRc &) = delete;
    ~ShellRc(); // removes the files and puts the variables back
};

// Prepares the files for the shell at host path `shell`, with `mark` in
// front of its prompt. 0: ready (or a shell that needs none: `tail` empty);
// -1: they could not be made, and the shell runs with its own prompt.
int shell_rc_open(ShellRc &rc, const std::string &shell, const std::string &mark);
