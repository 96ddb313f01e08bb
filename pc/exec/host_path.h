// The host's search path for programs, shared by every lookup of a command
// by bare name.
#pragma once
#include <string>
#include <vector>

// The directories of PATH in order, an empty entry standing for the current
// directory (""); without PATH (env -i, some service managers) the system's
// default search path, as execvp takes it.
std::vector<std::string> host_path_dirs();
