// The node list screen and the settings form.
#pragma once

// 0: interactive editor; 1: the same for a just-created configuration file;
// 2: only prepare the screen (video, main window, message window).
int cfg_tag(int opt);
