/*
 * Brings paths to one spelling, so that containment is a plain text comparison.
 */
#include "pc/machine/host_dirs.h"

#include <filesystem>
#include <system_error>

std::string host_canonical(const std::string &p) {
    std::error_code ec;
    const std::filesystem::path c = std::filesystem::weakly_canonical(p, ec);
    std::string s = ec ? p : c.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

bool host_dir_holds(const std::string &root, const std::string &path) {
    // The test below would want a second slash after "/".
    if (root == "/") return !path.empty() && path[0] == '/';
    // The slash check keeps /srv/ab from counting as below /srv/a.
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}
