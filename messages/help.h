// Field help: the help text of the field being edited, one or two pages in
// the message window. It is the F1 routine of every field of the editor.
#pragma once

struct FIELD;

// `key` (the key that asked for help, null from the settings form's menu)
// is not used. Returns 0: the field editor goes on with the key as usual.
int help1(FIELD *f, int *key);
