// Numbered message windows, field help pages and the shell to DOS.
#pragma once

// Shows message `opt` in the message window (w8); some messages end the
// program (exit codes as each message gives).
int info_window(int opt);
