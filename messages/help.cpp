/*
 * Shows the help box for the field being edited and keeps it up until a key is pressed. help1
 * turns the field's id into one of a set of fixed texts, paints the first page into the shared
 * window w8, opens it, and repaints the same window if there is a second page. The texts are
 * tables of positioned, coloured pieces, built on first use and kept until the program ends, so
 * the lookups can hand out plain references. Nothing here creates w8: it has to exist before help1
 * is called.
 */
#include "messages/help.h"

#include <cstddef>
#include <vector>

#include "messages/messages.h"
#include "window/field.h"
#include "window/keyboard.h"
#include "window/video.h"
#include "window/vscreen.h"
#include "window/window.h"

namespace {

// The records the box points at after help1 returns live as long as the
// program.
BORDER b8;
COLORS c8;

// One piece of text: column -1 centres; colours are the addresses of the
// colour names, which init_colors sets for colour or monochrome.
struct Piece {
    // Counted inside the box. The texts keep to rows 1 to 8, because write_page puts the page
    // label on row 0.
    int row;
    int col;
    const unsigned char *fc;
    const unsigned char *bc;
    const char *text;
};
using Page = std::vector<Piece>;

struct Help {
    // One or two pages: help1 shows no third, and write_page has labels for two at most.
    std::vector<Page> pages;
    // 4 for the node help, 13 for the settings. The box is 10 rows high, so one opened at 13
    // reaches row 22 and still fits a 25-row screen.
    int row;      // screen row the box opens at
    bool at_once; // display_window instead of the explosion
};

Piece y(int row, const char *text) {
    return {row, -1, &yellow, &red, text};
}
// The bright variant of y, used for the values a field accepts and for option headings.
Piece w(int row, const char *text) {
    return {row, -1, &lwhite, &red, text};
}

// Row 7 of the first page mixes colours, so its pieces carry explicit columns that must be
// recounted if a text changes: "Nodes Highlighted " is 18 long and fills columns 2 to 19,
// "MAGENTA" 20 to 26, "or" 28 and 29, " BROWN " 31 to 37.
const Help &node_help() {
    static const Help h{
        {{y(1, "Edit or Tag Any Of The Available"),
          y(2, "Nodes.  Net/Nodes, Call Modifiers,"),
          y(3, "And Applicable Prioritizations Are"),
          y(4, "Available In This Field. Press ENTER"),
          y(5, "To Tag Nodes For OUTBOUND Calling"),
          y(6, "Or Press ALT A For ABSOLUTE Tagging"),
          {7, 2, &yellow, &red, "Nodes Highlighted "},
          {7, 20, &lwhite, &magenta, "MAGENTA"},
          {7, 28, &yellow, &red, "or"},
          {7, 31, &lwhite, &brown, " BROWN "},
          y(8, "Are TAGGED For Outbound Calling")},
         {y(1, "Any Nodes That Are ABSOLUTE Tagged"), y(2, "Will Be Called Until All G0 or B0"),
          y(3, "Bags Have Been Delivered To That"), y(4, "Net/Node. New G0 or B0 Bags May Be"),
          y(5, "Created On The Fly IF Reconsolidation"), y(6, "Is Active After Incoming Bags Are"),
          y(7, "Received. ABSOLUTE Tagging May Force"), y(8, "Multiple Calls To Some Net/Node's")}},
        4,
        false};
    return h;
}

// All these tables are set up on the first call, whichever id is asked for, since the declarations
// stand before the switch. A new text needs both a table and a case; without the case its field
// gets the general text.
const Help &settings_help(int id) {
    static const Help rte{
        {{y(1, "This Field Is The Name Of Your"), y(2, "Routing File That Contains The"),
          y(3, "ROUTING INSTRUCTIONS, PURSUIT,"), y(4, "PHONE NO TRANSFORMS and PREFIXES"),
          y(5, "Sections.  All These Sections Are"), y(6, "Not Necessary for Crash Calls, But"),
          y(7, "They Will Be Loaded If Found"), y(8, "In Your Routing File.")}},
        13,
        false};
    static const Help disk{{{y(1, "This Field Is The Drive"), y(2, "That Contains The MAILIN"),
                             y(3, "And MAILOUT Directories"), y(4, "Which Contain Information"),
                             y(5, "Required By The Netmail"), y(6, "Programs.  You Should"),
                             y(7, "Always Be On This Drive"), y(8, "When Running Netmail")}},
                           13,
                           false};
    static const Help dsz{
        {{y(1, "You May Configure The Flavor"), y(2, "Of DSZ That You Prefer To Use"),
          y(3, "To Transfer Mail.  The Valid "), y(4, "Selections For This Field Are"),
          w(5, "COM or EXE"), y(6, "If You Prefer To Use MDRIVERs"),
          y(7, "Internal MegaLink, Leave"), y(8, "This Field Blank")}},
        13,
        false};
    static const Help bimd{
        {{y(1, "MDRIVER Has The Capability Of"), y(2, "Using BIMODEM For Mail Transfers"),
          y(3, "The Options For This Field Are"), w(4, "Y  or  N"),
          y(5, "Selecting 'N' Will Prevent MDRIVER"), y(6, "From Using BIMODEM"),
          y(7, "A 'Y' Will Place A /I Parameter"), y(8, "On The MDRIVER Command Line")}},
        13,
        false};
    static const Help recon{
        {{y(1, "MDRIVER Has The Capability Of"), y(2, "Exiting And Reconcolidating"),
          y(3, "Incoming Mail Bags Between Outbound"), y(4, "Calls.  Select 'Y' If You Wish To"),
          y(5, "Run G_UNPAK.BAT After Connecting"), y(6, "With Each Outbound Node.  You "),
          y(7, "*MUST* Have G_UNPAK.BAT In Your"), y(8, "GTPATH For This To Work Correctly")}},
        13,
        false};
    static const Help maxcall{
        {{y(1, "You May Specify The Maximum Times"), y(2, "To Dial And Attempt A Connect With"),
          y(3, "Each Node. If The Dial Count For Any"),
          y(4, "Node Is Exceeded Without Connect The"), y(5, "Node Will Be Removed From The Call"),
          y(6, "Rotation. This Effectively Adds a /L"),
          y(7, "To The MDRIVER Command Line.  For No"), y(8, "Call Limit Enter 0 Or Leave Blank")}},
        13,
        false};
    static const Help mdriver{
        {{y(3, "Enter The Full Name And Extension"), y(4, "Of Your MDRIVER Program That Was"),
          y(5, "Supplied By P&M Software When You"), y(6, "Registered GT Power")}},
        13,
        false};
    static const Help maxtime{
        {{y(1, "This Field Is The MAXIMUM Ammount"), y(2, "Of Time (In Minutes) That You"),
          y(3, "Want To Attempt Crash Calls Before"), y(4, "Giving Up.  The Start And Stop"),
          y(6, "Times Will Be Caculated From The"), y(7, "Current Time And The Settings Of"),
          y(8, "This Field")}},
        13,
        false};
    static const Help resetpri{
        {{y(2, "RushPoll Can Reset All Nodes To"), y(3, "Priority 1 At The Beginning Of Each"),
          y(4, "Session, Select 'Y' For Resetting."), y(5, "Select 'N' To Retain Priorities"),
          y(6, "From The Previous Calling Sessions")}},
        13,
        false};
    // The only settings text with two pages: option 1 is on the first, options 2 and 3 on the
    // second.
    static const Help timeoptn{
        {{y(1, "This Field Deals With The Method"), y(2, "You Wish To Divide The Configured"),
          y(3, "Time Among The Tagged Nodes."), w(5, "Option #1"),
          y(6, "Will Split The Minutes Evenly Among"), y(7, "All The Tagged Nodes, Giving Each"),
          y(8, "An Equal Part Of The Complete Time")},
         {w(1, "Option #2"), y(2, "Will Give Each Node A Block Of Time"),
          y(3, "Equal To Your Configured Time"), w(4, "Option #3"),
          y(5, "Applies No Splitting Or Modification"),
          y(6, "To The Configured Time, MDRIVER Will"), y(7, "Be Allowed To Make Outgoing Calls"),
          y(8, "Until The Configured Time Expires.")}},
        13,
        true};
    static const Help domdist{
        {{y(2, "RushPoll Can Optionally Run The"), y(3, "Message Distribution Program That"),
          y(4, "Is Provided As Part Of The Netmail"), y(5, "Suite Of Programs.  Select 'Y' To"),
          y(6, "Automatically Distribute Incoming"), y(7, "Mail Bags, Or 'N' To Not Distribute"),
          y(8, "Any Mail Bags You Might Receive")}},
        13,
        false};
    static const Help mdist{
        {{y(2, "Enter The Full Name And Extension"), y(3, "Of The MDIST Program As Supplied By"),
          y(4, "P&M Software To Distribute Messages."), y(5, "If 'N' Is Selected For Auto MDIST"),
          y(6, "This Field Does Not Require Input")}},
        13,
        false};
    // The fallback for an id without a case, and for help asked for without a field.
    static const Help general{
        {{y(2, "Help Is Not Currently"), y(3, "Available For This"), y(4, "Field.  Please Consult"),
          y(5, "The Documentation That"), y(6, "Came With The Program")}},
        13,
        true};
    switch (id) {
    case 23: return rte;
    case 24: return disk;
    case 25: return dsz;
    case 26: return bimd;
    case 27: return recon;
    case 28: return maxcall;
    case 29: return mdriver;
    case 30: return maxtime;
    case 31: return resetpri;
    case 32: return timeoptn;
    case 33: return domdist;
    case 34: return mdist;
    default: return general;
    }
}

// Ids 0 to 19 share the one node text. Others go through the switch: 23 finds the routing file
// text, while 20 to 22 and the -1 of a missing field end at the general one.
const Help &help_for(int id) {
    return id >= 0 && id <= 19 ? node_help() : settings_help(id);
}

// n counts from 0 and must be below the number of pages. The pieces' colours are read through
// their pointers here, at drawing time.
void write_page(const Help &h, std::size_t n) {
    // A frame for the page label: two characters, 11 blanks and a closing character, 14 in all
    // plus the terminating null. Each name below is 11 long and is printed from column 2, so it
    // fills the blanks exactly.
    static const char label[15] = "\xC9\xB5           \xC6";
    w_prints(w8, 0, 0, lwhite, red, label);
    const char *names[] = {"Page 1 of 1", "Page 1 of 2", "Page 2 of 2"};
    // A single page takes name 0. With two pages, n = 0 gives 1, "Page 1 of 2", and n = 1 gives 2,
    // "Page 2 of 2".
    w_prints(w8, 2, 0, black, red, names[h.pages.size() == 1 ? 0 : 1 + n]);
    for (const Piece &p : h.pages[n])
        w_prints(w8, p.col, p.row, *p.fc, *p.bc, p.text);
}

// Keys still queued are dropped first, otherwise one typed ahead would turn the page or close the
// box before it could be read. The key that ends the wait is swallowed, so it does not reach the
// field editor.
void wait_for_a_new_key() {
    clear_kbd();
    bios_kbd(0);
}

} // namespace

int help1(FIELD *f, int *) {
    const Help &h = help_for(f ? f->id : -1);
    // Border and interior are set up on every call because info_window draws the same w8 with its
    // own colours and records.
    border_window(w8, &b8, 'd', 'd', lwhite, red);
    clear_window(w8, &c8, yellow, red, -1);
    curs(0);
    preserve_screen(80, 25);
    // Written before the window is opened, so that the box comes up with its text. Either way of
    // opening uses column 20, which centres 40 columns on an 80-column screen.
    write_page(h, 0);
    if (h.at_once)
        display_window(w8, 20, h.row, 1);
    else
        explode_window(w8, 20, h.row, 5, 0.0, 1);
    // One key per page: the first turns to page 2, the last closes the box.
    wait_for_a_new_key();
    // The window stays open between the pages. The border is not drawn again, and write_page
    // prints the new label where the old one stood.
    if (h.pages.size() == 2) {
        clear_window(w8, &c8, yellow, red, -1);
        write_page(h, 1);
        wait_for_a_new_key();
    }
    hide_window(w8);
    curs(1);
    return 0;
}
