// The no-terminal face (the terminal face is still to come): nothing drawn,
// no key ever arrives.
#include "pc/face.h"

void face_init() {}
bool face_has_terminal() { return false; }
void face_open() {}
void face_sync() {}
bool face_wait_key(int) { return false; }
void face_before_child() {}
void face_after_child() {}
void face_close() {}
void face_bell() {}
bool face_console_write(const char *, int) { return false; }
