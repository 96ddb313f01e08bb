#include "messages/shell.h"

#include <string>

#include "pc/dos/console.h"
#include "pc/dos/dos.h"
#include "pc/exec/dos_exec.h"
#include "pc/face/face.h"
#include "pc/exec/shell_rc.h"

namespace {

// COMSPEC when it names a program of the host; a DOS COMSPEC
// (C:\COMMAND.COM) does not, and the user's shell stands in for it.
std::string interpreter() {
    if (const char *spec = dos_getenv("COMSPEC"); spec && *spec) {
        if (dos_exists(spec)) return dos_host_path(spec);
    }
    return dos_comspec();
}

} // namespace

void shell_2_dos() {
    const char COMMAND[12] = "COMMAND.COM";
    const char *value = dos_getenv("PROMPT");
    const std::string prompt = value ? value : "";
    const bool had_prompt = value != nullptr;

    dos_putenv("PROMPT=" + prompt + "[RP] ");

    // Hand the terminal over first, so that the notice stands on the screen
    // the shell uses.
    face_before_child();
    con_clrscr();
    con_textcolor(14);
    con_cputs("Type ");
    con_textcolor(15);
    con_cputs("EXIT ");
    con_textcolor(14);
    con_cputs("To Return To ");
    con_textcolor(12);
    con_cputs("Rush");
    con_textcolor(9);
    con_cputs("poll");
    con_cputs("\n\n\r");
    con_textcolor(7);

    // The host's shells show PS1 rather than PROMPT: their start-up files
    // get the mark too. Without them the shell still runs, unmarked.
    const std::string shell = interpreter();
    ShellRc rc;
    shell_rc_open(rc, dos_host_path(shell), "[RP] ");
    dos_spawn(shell, COMMAND, rc.tail);

    if (had_prompt)
        dos_putenv("PROMPT=" + prompt);
    else
        dos_putenv("PROMPT=");
}
