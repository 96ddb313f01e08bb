// Child programs, started the DOS way: a program and its command tail, or a
// command line for the command interpreter.
#pragma once
#include <string>

// Child programs. `path` is looked at first:
//   a host executable (ELF, or a file that begins with "#!") runs directly
//     with argv[0] = `name` and the arguments split from the DOS command
//     tail on blanks and tabs; no shell sees them;
//   any other file named .COM, .EXE or .BAT is a DOS program and runs in
//     DOSBox with the tail as given (pc/exec/dosbox.h); a DOS COMMAND.COM
//     (`name` COMMAND.COM) gives way to dos_comspec(), the shell stays the
//     host's;
//   anything else cannot be started (ENOEXEC), never through a shell.
// Every child is started with posix_spawn. While it runs the terminal is
// handed over, SIGINT and SIGQUIT are ignored here and an ending signal of
// the run goes on to it. Returns the exit code 0-255; 128 + the signal
// number for a child killed by a signal (never 255, which callers read as a
// result of the program); -1 with errno set when the program cannot be
// started (missing, no run bit, no DOSBox).
int dos_spawn(const std::string &path, const std::string &name, const std::string &tail);
// The command interpreter: the first word of `command` is the program, the
// rest its tail. A word with a directory part is resolved as a path; a bare
// word is looked up in the current directory, then along PATH, without
// regard to case; a word without an extension also matches WORD.COM,
// WORD.EXE and WORD.BAT. The file found starts as dos_spawn says (a .BAT
// without "#!" runs in DOSBox, whatever its run bits). COMMAND.COM (or
// COMMAND) stands for dos_comspec(). Returns the exit code as dos_spawn
// does; -1 when not found or not started.
int dos_system(const std::string &command);
// COMSPEC's stand-in: $SHELL, else /bin/sh. A COMSPEC set by the user names
// a DOS program (C:\COMMAND.COM) that cannot run here, so it is not used.
std::string dos_comspec();

// Why the last dos_spawn or dos_system returned -1, as a sysop reads it
// ("no such file", "not executable: no run bit", "a directory", "a DOS
// program, and DOSBox was not found", ...); "" before any failure.
std::string dos_exec_failure();
// The errno of that failure (ELOOP: a file the start would write is a
// symbolic link); 0 before any.
int dos_exec_errno();
// What starting `path` with dos_spawn would meet, without starting it: ""
// when it can start, else the reason as dos_exec_failure would give it.
std::string dos_spawn_check(const std::string &path);
