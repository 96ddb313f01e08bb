// The texts a DOS start in DOSBox is made of and reads back: DOS paths,
// the batch file's quoting, the start helper's argument file and result
// line, the text screen a DOS program left.
#pragma once
#include <string>
#include <vector>

// The longest path DOS takes after "X:" ("\GT\MDRIVER.COM").
constexpr std::size_t DOS_PATH_MAX = 64;

// Whether DOS takes `path` ("C:\", "C:\GT\MDRIVER.COM") as it is: a drive
// letter, "\" and 8.3 names (dos_83_name), at most DOS_PATH_MAX characters after the
// drive. A directory (`dir`) must leave room for "\" and a 12-character
// name in it.
bool dos_path_takes(const std::string &path, bool dir);

// Whether DOSBox's shell reads `s` as it is: no redirection, pipe or line
// end, and no quote `in_quotes` (a MOUNT path).
bool dosbox_shell_safe(const std::string &s, bool in_quotes);
// `s` as a batch file must spell it to mean `s`: every "%" doubled.
std::string batch_quoted(const std::string &s);

// The start helper's argument file: the directory to make current, the
// program's path and the file that must be there first ("" for none), each
// NUL-ended; the command tail as DOS keeps it (length byte, text, CR; at
// most 126 characters); each "NAME=value" NUL-ended and one more NUL.
std::string dosbox_helper_args(const std::string &dir, const std::string &program,
                               const std::string &check, const std::string &tail,
                               const std::vector<std::string> &env);

// What the helper's result line (RUSHRUN.RES) says: `kind` 'R' (ran: `code`
// is its exit code), 'E' (DOS could not start it: `code` is DOS's error),
// 'C' (the directory could not be made current), 'A' (its arguments did
// not reach it); 0 when the line says nothing of the kind.
struct DosStart {
    char kind = 0;
    int code = 0;
};
DosStart dosbox_start_result(const std::string &line);
// Why a start of `program` that came back as `r` (not 'R') did not run, as
// a sysop reads it ("DOS could not load it (not enough memory)", ...).
std::string dosbox_start_reason(const DosStart &r, const std::string &program,
                                const std::string &dir);

// The rows of an 80 x 25 text page (`cells`: character and attribute byte
// per cell, as video memory holds them) as code page 437 text, trailing
// blanks dropped (NUL shows as a blank); 25 rows, fewer when `cells` is
// short.
std::vector<std::string> dosbox_screen_rows(const std::string &cells);
// The last `n` of `rows` that show anything.
std::vector<std::string> dosbox_rows_tail(const std::vector<std::string> &rows, int n);
