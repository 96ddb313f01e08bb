// What one DOS start in DOSBox is made of, worked out before anything is
// written or started: the drives DOS sees, the program's DOS path, its
// environment, the batch DOSBox calls, the start helper's argument file and
// DOSBox's command line. Reads no variable and writes nothing, so a start
// can be looked at without DOSBox.
#pragma once
#include <string>
#include <utility>
#include <vector>

// What the start is made from.
struct DosboxSetting {
    std::string host;    // the program's host path
    std::string tail;    // its DOS command tail
    std::string dosbox;  // DOSBox's host path
    std::string conf;    // the sysop's dosbox.conf, "" for none
    std::string scratch; // the private directory DOSBox sees as one more drive
    // The drives the program knows, in the order they are mounted
    // (RUSHPOLL_DRIVE_<letter>, the current drive, GTPATH's drive): a letter
    // taken twice keeps its first directory.
    std::vector<std::pair<char, std::string>> drives;
    std::string gtpath;  // GTPATH as set
    std::string gt_host; // the host directory GTPATH names
    std::string cwd;     // the run's host directory
    std::string prompt;  // PROMPT
    // The variables RUSHPOLL_DOS_ENV names, with their values ("" unset).
    std::vector<std::pair<std::string, std::string>> vars;
};

// The start: the files to write in the scratch directory (in this order),
// DOSBox's command line, and the lines for DOSBox's log (RUSHPOLL.DBX);
// `why` (with errno value `err`) when DOS cannot be given the start.
struct DosboxPlan {
    std::string program;                                    // its DOS path ("C:\GT\MDRIVER.COM")
    std::string dos_cwd;                                    // the run's directory as DOS names it
    std::vector<std::pair<std::string, std::string>> files; // name, bytes
    std::vector<std::string> argv;
    std::vector<std::string> log;
    std::vector<std::string> left_out; // variables DOS does not get, and why
    std::string why;
    int err = 0;
};

DosboxPlan dosbox_plan(const DosboxSetting &s);
// The letter of a DOS path's drive ("C:\GT": 'C'), 0 for none.
int dosbox_drive_letter(const std::string &dos_path);
