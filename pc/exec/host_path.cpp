/*
 * Splits the search path at each ":", keeping order and duplicates.
 */
#include "pc/exec/host_path.h"

#include <cstdlib>
#include <unistd.h>

std::vector<std::string> host_path_dirs() {
    std::string path;
    if (const char *p = std::getenv("PATH")) {
        path = p;
    } else {
        char buf[256] = "";
        const size_t n = confstr(_CS_PATH, buf, sizeof buf);
        // confstr returns the size it needs, NUL included, or 0 on failure; more than the buffer
        // holds means the text was cut, so the fixed path is used.
        path = n > 0 && n <= sizeof buf ? buf : "/bin:/usr/bin";
    }
    std::vector<std::string> dirs;
    size_t i = 0;
    while (true) {
        const size_t j = path.find(':', i);
        dirs.push_back(path.substr(i, j == std::string::npos ? std::string::npos : j - i));
        if (j == std::string::npos) break;
        i = j + 1;
    }
    return dirs;
}
