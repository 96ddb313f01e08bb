// The configuration record, the run record and the other shared globals of
// a run; the configuration file RUSHPOLL.CNF; the GT Power directory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#pragma pack(push, 1)
struct NODE_ENTRY {
    char net[3];
    char node[3];
    char modifiers[13];
    char priority;
    char nul;
    char spare;
};
static_assert(sizeof(NODE_ENTRY) == 22);

struct CRASH_CFG {
    int16_t version;
    NODE_ENTRY NODE[40];
    uint8_t reserved[59];
    char RTE_NAME[13];
    char MAIL_DISK[2];
    char DSZ_TYPE[4];
    char USE_BIMD[2];
    char DO_RECON[2];
    char MAX_CALL[4];
    char MDRIVER[13];
    char MAXTIME[4];
    char RESET_PRI[2];
    char TIME_OPTN[2];
    char DO_MDIST[2];
    char MDIST[13];
};
#pragma pack(pop)
static_assert(sizeof(CRASH_CFG) == 1004);
static_assert(offsetof(CRASH_CFG, NODE) == 2);
static_assert(offsetof(CRASH_CFG, reserved) == 882);
static_assert(offsetof(CRASH_CFG, RTE_NAME) == 941);
static_assert(offsetof(CRASH_CFG, MAIL_DISK) == 954);
static_assert(offsetof(CRASH_CFG, DSZ_TYPE) == 956);
static_assert(offsetof(CRASH_CFG, USE_BIMD) == 960);
static_assert(offsetof(CRASH_CFG, DO_RECON) == 962);
static_assert(offsetof(CRASH_CFG, MAX_CALL) == 964);
static_assert(offsetof(CRASH_CFG, MDRIVER) == 968);
static_assert(offsetof(CRASH_CFG, MAXTIME) == 981);
static_assert(offsetof(CRASH_CFG, RESET_PRI) == 985);
static_assert(offsetof(CRASH_CFG, TIME_OPTN) == 987);
static_assert(offsetof(CRASH_CFG, DO_MDIST) == 989);
static_assert(offsetof(CRASH_CFG, MDIST) == 991);

struct CRASH_VAR {
    std::string GTP; // always ends in a separator
    int16_t PRIORITY;
    int16_t PRIORITY_DEPTH;
    int16_t USED[40];
    int16_t ABSOLUTE[40];
    int16_t e_hr;
    int16_t e_min;
};

struct TIME_OF_DAY {
    unsigned char ti_hour, ti_min, ti_hund, ti_sec;
};

extern CRASH_CFG CONFIG;
extern CRASH_VAR VARS;
extern int16_t CNF_NUM;
extern int16_t TOT_TAG;
extern TIME_OF_DAY start;
extern TIME_OF_DAY end;
extern char END_TIME[10][6];
extern int16_t REC_BAG;
extern int16_t ABS_CALLING;
extern int16_t BAGAVAIL[40];

// The defaults of a new configuration.
CRASH_CFG default_config();
// Every global back to its start value (program start; tests).
void reset_globals();
// Entry k is tagged for calling and is a node (not an empty entry).
bool tagged_node(int k);

// VARS.GTP from GTPATH; 1 (nothing set) when GTPATH is unset or empty.
int set_gtpath();
// The same, ending the program (1) when GTPATH is unset or empty.
void get_gtpath();
// What to write when GTPATH is missing, with an example of each form.
inline constexpr const char *GTPATH_HINT =
    "Set GTPATH to the GT Power directory, for example GTPATH=C:\\GT\\ or GTPATH=/srv/bbs/gt/";
// "" when VARS.GTP names a directory, else the line that says it does not.
std::string gtpath_problem();
// A start ends (4) when VARS.GTP names no directory: the system's text and
// the line of gtpath_problem.
void check_gtpath_dir();
// Reads of the configuration only, for a plan: readcfg opens the file read
// only, takes a missing file as a new one and raises an old record in
// memory; nothing is created or written.
void cfg_read_only(bool on);
// "" when RUSHPOLL.CNF holds nine whole configurations or nothing yet; else
// what is short in it and what a start does about it, in the same words for
// a plan, a start and --export.
std::string cfg_short_note();
std::string cfg_short_note(long size); // of the file as cfg_file_size measured it
// Bytes in RUSHPOLL.CNF; -1 when it cannot be opened.
long cfg_file_size();
// MAIL_DISK of configuration 1 as the file holds it now, looked at before
// the lock and the real read (for reading ahead only: the real read says
// what the run uses); false when it cannot be read. Quiet.
bool cfg_peek_mail_disk(char disk[2]);
int readcfg(int cnf_num);
void writecfg(int cnf_num);
void err_sound();

// Path of the configuration file ("%sKORVALE\RUSHPOLL.CNF").
std::string cfg_path();
// The file as it stood before a rewrite of all nine records from one
// ("%sKORVALE\RUSHPOLL.BAK").
std::string cfg_backup_path();
// A path as the sysop reads it: under a host GTPATH with its case kept and
// every separator "/"; a DOS path upper-cased, as the system always showed
// it, unless `upper` is false (the messages that showed it as written).
std::string shown_path(const std::string &path, bool upper = true);
// Reads the time of day into `t` (the run-time library's gettime).
void gettime(TIME_OF_DAY *t);

// Helpers for the fixed-width text settings.
int cfg_number(const char *field, size_t size);       // decimal after leading blanks
bool cfg_yes(const char *field);                      // first character Y or y
std::string cfg_name(const char *field, size_t size); // trailing blanks dropped
