// Today's connections from GT Power's netmail log GTNET.LOG.
#pragma once

// Clears the tag of every node that GTNET.LOG shows as reached today (an
// answered call or a call made), lowering TOT_TAG by one per tag cleared.
// Ends the program with 2 when the log cannot be opened.
void read_gtnetlog();
