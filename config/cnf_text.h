// The nine configurations of RUSHPOLL.CNF as readable text and back
// (--export, --import). Every byte of the file survives the trip.
#pragma once
#include <string>

struct CnfTextError {
    int line = 0; // 1-based; 0 for the text as a whole
    std::string what;
};

// The text of a whole file image (9036 bytes).
std::string cnf_to_text(const std::string &file);
// Checks every line of `text`; fills *file with the 9036 bytes it describes
// and returns true, or returns false with *err set (and *file untouched).
bool cnf_from_text(const std::string &text, std::string *file, CnfTextError *err);

// --export: the file's text on standard output. Returns the exit code.
int cnf_export();
// --import FILE ("-": standard input), in two steps, so that the lock is
// taken only once the whole input is in: reads and checks the text into
// *image (0), or says why not and returns the exit code.
int cnf_import_read(const char *path, std::string *image);
// Keeps the old file as RUSHPOLL.BAK and writes *image whole. Returns the
// exit code.
int cnf_import_write(const std::string &image);
