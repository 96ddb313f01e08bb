// Absolute nodes and mail bags: the absolute phase of a run, the bag marks
// of the node list, and the mail distribution at the end of a run.
#pragma once

// After the last priority: rewrites GTNETDAY.LOG and the CALL WINDOWS block
// so that only the absolute nodes with bags waiting are called again. 0 when
// MDRIVER is to be started again, 1 when the calling is over.
int chk_absolute();
// 1 when a G0 or B0 bag for the node (net and node text, three characters
// each) waits in \MAILOUT of the mail drive, else 0.
int bag_waiting(const char *net, const char *node);
// The bag mark of the node list's row `count` (0 to 19) for the node shown
// there: BAGAVAIL[count] is 1 when a bag waits. A net text that begins with
// a blank is no node and is not looked up. Always 0.
int chk_4_bag_node(const char *net, const char *node, int count);
// Starts MDIST when mail came in during the run or waits in \MAILIN (and
// DO_MDIST is yes). Always 0; ends the program with 3 when MDIST cannot be
// started.
int run_mdist();

// Makes the mail drive (first letter of MAIL_DISK) the current drive.
void set_mail_drive();
