// Host directories compared as the kernel sees them: one spelling of a
// directory, and whether one directory holds another.
#pragma once
#include <string>

// `p` with links resolved as far as it exists and "." and ".." taken out,
// without a trailing "/" (but "/"); `p` itself when it cannot be resolved.
std::string host_canonical(const std::string &p);
// `path` is `root` or lies below it (both canonical).
bool host_dir_holds(const std::string &root, const std::string &path);
