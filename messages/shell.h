// The shell to DOS: a command prompt marked "[RP] " until EXIT.
#pragma once

void shell_2_dos();
