// DOS programs in DOSBox: a .COM, .EXE or .BAT that is no host executable
// (GT Power's own MDRIVER, MDIST, G_UNPAK.BAT) runs in the DOSBox found on
// PATH (RUSHPOLL_DOSBOX names another), headless unless
// RUSHPOLL_DOSBOX_WINDOW=1 and a display is there. DOSBox gets
//   the sysop's dosbox.conf (RUSHPOLL_DOSBOX_CONF) or none at all: the
//     personal one usually starts the board itself;
//   every drive the program knows mounted at its host directory: each
//     RUSHPOLL_DRIVE_<letter>, the current drive, the drives of GTPATH and
//     of the program; a directory none of them holds as a path DOS takes gets a
//     free letter of its own, counted down from Y;
//   GTPATH in its DOS form, PROMPT and the variables RUSHPOLL_DOS_ENV names;
//   the current drive and directory of the run, then the program with the
//     command tail as given.
// DOSBox runs a batch in a private temporary directory (TMPDIR/
// rushpoll-dosbox-PID-XXXXXX), mounted as one more drive and removed
// afterwards: it mounts the drives ("%" doubled, as a batch file reads it)
// and starts RUSHRUN.COM, a DOS program of our own, which makes the run's
// drive and directory current, starts the program with its command tail and
// environment exactly as given (no batch file reads them), and writes back
// its exit code, or DOS's reason when it could not start it, and the text
// screen it left. A directory DOS cannot spell where it is (longer than DOS
// takes, names that are not 8.3, blanks) gets a letter of its own. DOSBox's
// own output goes to RUSHPOLL.DBX in the GT Power directory (emptied at the
// first DOS program of a process), never to the terminal or the transcript;
// the screen goes to GTPATH\RUSHPOLL.SCR and, its rows that show anything,
// to RUSHPOLL.DBX.
#pragma once
#include <string>
#include <vector>

// Runs the DOS program at host path `host` with the DOS command tail `tail`
// and waits. Returns its exit code 0-255, 128 + N when signal N ended it,
// or -1 with errno set when it did not start (no DOSBox, a name DOS cannot
// hold, DOS could not load it, no exit code brought back); standard error
// then says why and the transcript shows what was left on the DOS screen.
int dosbox_run(const std::string &host, const std::string &tail);

// Where DOSBox's output goes ("/dev/null" without a GT Power directory).
std::string dosbox_log_path();
// The handle RUSHPOLL.DBX (host path `host`) is written through: a new file
// when `anew`, else the one made earlier in the run, appended to; -1 with
// errno (ELOOP for a symbolic link in its place, which is never followed).
int dosbox_log_open(const std::string &host, bool anew);
// Why the last dosbox_run returned -1, as a sysop reads it ("" before).
std::string dosbox_failure();
// The text screen the last DOS program left when it ended: its last `n`
// rows that show anything, trailing blanks dropped; empty when the last
// child was no DOS program or its screen could not be kept.
std::vector<std::string> dosbox_screen_tail(int n);
// Why `host`, a DOS program, could not be started, without starting it:
// "" when nothing stands in the way that can be seen beforehand.
std::string dosbox_start_check(const std::string &host);
// Removes the scratch directories of runs whose process has ended (never
// one of a living process, never one of another user). Returns how many.
int dosbox_remove_stale();
