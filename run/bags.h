// Absolute nodes and mail bags: the absolute phase of a run, the bag marks
// of the node list, and the mail distribution at the end of a run.
#pragma once

// After the last priority: rewrites GTNETDAY.LOG and the CALL WINDOWS block
// so that only the absolute nodes with bags waiting are called again. 0 when
// MDRIVER is to be started again, 1 when the calling is over.
int chk_absolute();
// 1 when a G0 or B0 bag for the node (net and node text, three characters
// each) waits in \MAILOUT of the mail drive, else 0: searched now.
int bag_waiting(const char *net, const char *node);
// The bag mark of the node list's row `count` (0 to 19) for the node shown
// there: BAGAVAIL[count] is 1 when a bag waits. A net text that begins with
// a blank is no node and is not looked up. Always 0. The marks answer from
// one listing of \MAILOUT of the mail drive, held from one bag_marks_look
// to the next (the first mark, or a mark for another drive, looks itself),
// so that a key on the node list reads no directory.
int chk_4_bag_node(const char *net, const char *node, int count);
// A new fill of the node list: brings the listing up to date (the directory
// is read again only when it can have changed since).
void bag_marks_look();
// At the start of the program: begins reading the \MAILOUT that the first
// fill will look at (by the mail drive the configuration file holds now),
// where that directory is large, while the start goes on.
void bag_marks_ahead();
// A child program has ended, or the node list is left: the listing goes,
// and the next mark reads the directory again.
void bag_marks_forget();
// Starts MDIST when mail came in during the run or waits in \MAILIN (and
// DO_MDIST is yes). Always 0; ends the program with 3 when MDIST cannot be
// started.
int run_mdist();

// Makes the mail drive (first letter of MAIL_DISK) the current drive.
void set_mail_drive();
