#include "run/files.h"

#include <cctype>

#include "config/config.h"
#include "pc/console.h"
#include "pc/dos.h"

std::string gt_file(const char *name) {
    return VARS.GTP + name;
}

std::string upper(std::string s) {
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void error_opening(const std::string &path) {
    con_textcolor(12);
    con_cprintf("Error Opening %s\r\n\n", path.c_str());
    dos_exit(0);
}

int ccopy(const std::string &source, const std::string &dest) {
    DosFile in(dos_fopen(source, "rt"));
    if (!in) {
        dos_remove(dest);
        return 1;
    }
    DOSFILE *out = dos_fopen(dest, "wt");
    if (!out) {
        dos_remove(dest);
        return 1;
    }
    // A copy that could not be written whole is no copy.
    bool ok = true;
    for (int c; ok && (c = dos_fgetc(in.get())) != EOF;)
        ok = dos_fputc(c, out) != EOF;
    if (dos_fclose(out) != 0) ok = false;
    if (!ok) {
        dos_remove(dest);
        return 1;
    }
    return 0;
}
