// A file rewritten whole: the new one is created beside it under a name no
// other process uses, written, committed (dos_commit) and put in place with
// dos_replace; on any failure the caller removes it. The old one is read
// through dos_open_read (pc/dos/dos.h).
#pragma once
#include <string>

// A new, empty file in the directory of `beside`, named after its base
// name with ".$$", the process id and a random number
// ("RUSHPOLL.$$4711-80392211"), created anew (never through a link), with the owner (where allowed)
// and permission bits of `beside` when that exists. Returns the handle and sets *temp to the new
// file's DOS path; -1 with errno.
int dos_create_temp(const std::string &beside, std::string *temp);
// Removes what killed rewrites of `beside` left: the files dos_create_temp
// names, of any process. Only for a caller that holds the directory's lock,
// so that no rewrite is under way. Returns how many went.
int dos_remove_stale_temps(const std::string &beside);
// The file a rewrite must replace: the host path a symbolic link leads to,
// so that the link stays, when the link's owner is the regular file's owner
// or root; `path` itself otherwise (the rewrite then replaces the link).
std::string dos_link_target(const std::string &path);
