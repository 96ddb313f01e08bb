#include "config/config.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "config/cnf_file.h"
#include "pc/dos/console.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_names.h"
#include "pc/face/transcript.h"

CRASH_CFG CONFIG;
CRASH_VAR VARS;
int16_t CNF_NUM;
int16_t TOT_TAG;
TIME_OF_DAY start;
TIME_OF_DAY end;
char END_TIME[10][6];
int16_t REC_BAG;
int16_t ABS_CALLING;
int16_t BAGAVAIL[40];

namespace {

template <size_t N> void set_text(char (&field)[N], const char *text) {
    static_assert(N > 1);
    std::memset(field, 0, N);
    std::memcpy(field, text, std::min(std::strlen(text), N - 1));
}

void upcase(char *field, size_t size) {
    for (size_t i = 0; i < size && field[i]; ++i)
        field[i] = dos_upper(field[i]);
}

void upcase_names() {
    upcase(CONFIG.RTE_NAME, sizeof CONFIG.RTE_NAME);
    upcase(CONFIG.MAIL_DISK, sizeof CONFIG.MAIL_DISK);
    upcase(CONFIG.DSZ_TYPE, sizeof CONFIG.DSZ_TYPE);
    upcase(CONFIG.USE_BIMD, sizeof CONFIG.USE_BIMD);
    upcase(CONFIG.DO_RECON, sizeof CONFIG.DO_RECON);
    upcase(CONFIG.MDRIVER, sizeof CONFIG.MDRIVER);
}

// A fatal end over the configuration file: the beep, the system's report on
// the error stream, `what` and then the file and the reason on the console.
[[noreturn]] void cfg_fatal(const char *prefix, const char *what, const std::string &path,
                            int code) {
    const int e = errno;
    err_sound();
    errno = e;
    dos_perror(prefix);
    con_cputs(what);
    con_cputs(("\r\n" + dos_host_path(path) + ": " + std::strerror(e) + "\r\n").c_str());
    dos_exit(code);
}

// Record `k` (0-based) of the file image becomes `rec`; a gap before it
// reads as zero bytes, as a write past the end of the file leaves it.
void put_record(std::string *image, unsigned k, const std::string &rec) {
    const size_t at = size_t{k} * CNF_RECORD;
    if (image->size() < at + CNF_RECORD) image->resize(at + CNF_RECORD, '\0');
    image->replace(at, CNF_RECORD, rec);
}

// Which places of the file get CONFIG.
enum class Places {
    one,            // record cnf_num only
    all,            // all nine
    one_and_missing // record cnf_num and the places the file does not hold whole
};

// The file is rewritten whole (new file, committed, renamed into place), so
// that a kill leaves the old or the new bytes. Records not chosen keep their
// bytes, and so does anything past the ninth. With `backup` the file as it
// stood is kept as RUSHPOLL.BAK first (when it held anything).
void write_records(int cnf_num, Places which, bool backup) {
    const std::string path = cfg_path();
    int fd = dos_open_rw_create(path);
    if (fd < 0 && errno == ELOOP)
        cfg_fatal("ERROR", "Fatal Error Opening Configuration: another user's link", path, 12);
    if (fd < 0) {
        const int e = errno;
        err_sound();
        errno = e;
        dos_perror("ERROR");
        std::printf("Fatal Error Opening %s For Update\n%s: %s\n", shown_path(path, false).c_str(),
                    dos_host_path(path).c_str(), std::strerror(e));
        dos_exit(4);
    }
    const unsigned k =
        which == Places::all || cnf_num <= 1 ? 0 : static_cast<unsigned>(cnf_num - 1);
    const unsigned limit = std::max(CNF_SIZE, (k + 1) * CNF_RECORD);
    std::string head;
    if (cnf_read_at(fd, 0, limit, &head) != 0)
        cfg_fatal("Perror", "Fatal Error Reading Configuration", path, 8);

    const std::string rec(reinterpret_cast<const char *>(&CONFIG), sizeof CONFIG);
    std::string image = head;
    if (which == Places::all) {
        for (unsigned i = 0; i < CNF_RECORDS; ++i)
            put_record(&image, i, rec);
    } else {
        put_record(&image, k, rec);
        if (which == Places::one_and_missing)
            for (unsigned i = 0; i < CNF_RECORDS; ++i)
                if (head.size() < (i + 1) * CNF_RECORD) put_record(&image, i, rec);
    }

    // The copy is made anew, never written through a link.
    if (backup && !head.empty() && dos_is_link(cfg_backup_path())) {
        errno = ELOOP;
        cfg_fatal("ERROR", "Fatal Error Writing Configuration: a link", cfg_backup_path(), 12);
    }
    if (backup && !head.empty() && cnf_write_whole(cfg_backup_path(), "", fd, 0) != 0)
        cfg_fatal("ERROR", "Fatal Error Writing Configuration", cfg_backup_path(), 8);
    const bool longer = head.size() == limit;
    if (cnf_write_whole(path, image, longer ? fd : -1, limit) != 0)
        cfg_fatal("ERROR", "Fatal Error Writing Configuration", path, 8);
    dos_close(fd);
}

bool g_read_only = false;

struct GlobalsAtStart {
    GlobalsAtStart() { reset_globals(); }
} globals_at_start;

} // namespace

CRASH_CFG default_config() {
    CRASH_CFG c;
    std::memset(&c, 0, sizeof c);
    c.version = 145;
    for (NODE_ENTRY &e : c.NODE) {
        std::memset(&e, ' ', 19);
        e.priority = '1';
        e.nul = 0;
        e.spare = 0;
    }
    set_text(c.RTE_NAME, "ROUTING.BBS ");
    set_text(c.MAIL_DISK, "C");
    set_text(c.DSZ_TYPE, "EXE");
    set_text(c.USE_BIMD, "N");
    set_text(c.DO_RECON, "Y");
    set_text(c.MAX_CALL, " 20");
    set_text(c.MDRIVER, "MDRIVER.COM ");
    set_text(c.MAXTIME, "30 ");
    set_text(c.RESET_PRI, "N");
    set_text(c.TIME_OPTN, "1");
    set_text(c.DO_MDIST, "Y");
    set_text(c.MDIST, "MDIST.COM   ");
    return c;
}

void reset_globals() {
    CONFIG = default_config();
    VARS.GTP.clear();
    VARS.PRIORITY = '1';
    VARS.PRIORITY_DEPTH = '1';
    std::memset(VARS.USED, 0, sizeof VARS.USED);
    std::memset(VARS.ABSOLUTE, 0, sizeof VARS.ABSOLUTE);
    VARS.e_hr = 24;
    VARS.e_min = 0;
    CNF_NUM = 1;
    TOT_TAG = 0;
    start = {};
    end = {};
    std::memset(END_TIME, 0, sizeof END_TIME);
    REC_BAG = 0;
    ABS_CALLING = 0;
    std::memset(BAGAVAIL, 0, sizeof BAGAVAIL);
}

int set_gtpath() {
    // Empty is as good as unset: it would put KORVALE at a drive's root.
    const char *value = dos_getenv("GTPATH");
    if (!value || !*value) return 1;
    VARS.GTP = value;
    // A host path written with "/" already ends in a separator.
    if (VARS.GTP.back() != '\\' && VARS.GTP.back() != '/') VARS.GTP += '\\';
    return 0;
}

bool tagged_node(int k) {
    return VARS.USED[k] == 1 && CONFIG.NODE[k].net[0] != ' ';
}

void get_gtpath() {
    if (set_gtpath() != 0) {
        err_sound();
        con_textcolor(12);
        con_cputs("\nGTPATH Environment Variable Not Set\n");
        // The system's text ends in a bare LF: back to the first column.
        con_cputs(("\r" + std::string(GTPATH_HINT) + "\r\n").c_str());
        std::fprintf(stderr, "GTPATH Environment Variable Not Set\n%s\n", GTPATH_HINT);
        dos_exit(1);
    }
}

std::string gtpath_problem() {
    // A regular file opens; a directory refuses with EISDIR.
    if (dos_exists(VARS.GTP)) {
        DosFile f(dos_fopen(VARS.GTP, "rb"));
        if (!f && errno == EISDIR) return "";
        return "GTPATH names " + shown_path(VARS.GTP) + ", which is not a directory";
    }
    return "GTPATH names " + shown_path(VARS.GTP) + ", which does not exist";
}

void check_gtpath_dir() {
    const std::string why = gtpath_problem();
    if (why.empty()) return;
    err_sound();
    con_textcolor(12);
    con_cputs("Fatal Error Reading Configuration");
    con_cputs(("\r\n" + why + "\r\n").c_str());
    std::fprintf(stderr, "%s\n", why.c_str());
    dos_exit(4);
}

void cfg_read_only(bool on) {
    g_read_only = on;
}

long cfg_file_size() {
    const int fd = dos_open_read(dos_host_path(cfg_path()));
    if (fd < 0) return -1;
    std::string bytes;
    const int r = cnf_read_at(fd, 0, CNF_SIZE, &bytes);
    dos_close(fd);
    return r == 0 ? static_cast<long>(bytes.size()) : -1;
}

bool cfg_peek_mail_disk(char disk[2]) {
    return set_gtpath() == 0 && dos_peek(cfg_path(), offsetof(CRASH_CFG, MAIL_DISK), disk, 2);
}

std::string cfg_short_note() {
    return cfg_short_note(cfg_file_size());
}

std::string cfg_short_note(long size) {
    if (size <= 0 || size >= static_cast<long>(CNF_SIZE)) return "";
    const std::string head = shown_path(cfg_path()) + " is cut short: " + std::to_string(size) +
                             " bytes, not the 9036 of nine configurations; ";
    const long whole = size / CNF_RECORD;
    if (whole == 0)
        return head + "configuration 1 is not whole. A start keeps the file as " +
               shown_path(cfg_backup_path()) +
               " and writes configuration 1, as far as it could be read, to all nine places";
    return head + "configuration " + std::to_string(whole + 1) +
           (whole + 1 < 9 ? " and those after it are" : " is") +
           " missing. A start saves only the configuration it uses; --import writes all nine";
}

std::string shown_path(const std::string &path, bool upper) {
    std::string s = path;
    if (!VARS.GTP.empty() && VARS.GTP[0] == '/') {
        std::replace(s.begin(), s.end(), '\\', '/');
        return s;
    }
    return upper ? dos_upper(s) : s;
}

std::string cfg_path() {
    return VARS.GTP + "KORVALE\\RUSHPOLL.CNF";
}

std::string cfg_backup_path() {
    return VARS.GTP + "KORVALE\\RUSHPOLL.BAK";
}

int readcfg(int cnf_num) {
    const std::string path = cfg_path();
    int fd = g_read_only ? dos_open_read(dos_host_path(path)) : dos_open_rw_create(path);
    // A plan takes a missing file for the new one a start would create.
    if (fd < 0 && g_read_only && (errno == ENOENT || errno == ENOTDIR)) return 1;
    if (fd < 0 && errno == ELOOP)
        cfg_fatal("ERROR", "Fatal Error Opening Configuration: another user's link", path, 12);
    if (fd < 0 && g_read_only) cfg_fatal("Perror", "Fatal Error Reading Configuration", path, 4);
    if (fd < 0) {
        dos_mkdir(VARS.GTP + "KORVALE");
        fd = dos_open_rw_create(path);
        if (fd < 0) cfg_fatal("Perror", "Fatal Error Reading Configuration", path, 4);
    }
    const long at = cnf_num > 1 ? static_cast<long>(cnf_num - 1) * CNF_RECORD : 0;
    std::string rec;
    if (cnf_read_at(fd, at, CNF_RECORD, &rec) != 0)
        cfg_fatal("Perror", "Fatal Error Reading Configuration", path, 8);
    dos_close(fd);
    // A short read leaves the rest of CONFIG as it was.
    std::memcpy(&CONFIG, rec.data(), rec.size());
    if (rec.size() < CNF_RECORD) return 1;

    if (cfg_yes(CONFIG.RESET_PRI))
        for (NODE_ENTRY &e : CONFIG.NODE)
            e.priority = '1';
    // An old record is raised on its own: the other configurations are the
    // sysop's too and keep their bytes (each is raised when it is read);
    // places the file does not hold yet get this one, and the file as it
    // stood is kept as RUSHPOLL.BAK.
    if (CONFIG.version < 145) {
        CONFIG.version = 145;
        upcase_names();
        if (!g_read_only) write_records(cnf_num, Places::one_and_missing, true);
    }
    return 0;
}

void writecfg(int cnf_num) {
    upcase_names();
    // Nine copies of one record replace eight others: keep the file first.
    if (cnf_num == 255)
        write_records(cnf_num, Places::all, true);
    else
        write_records(cnf_num, Places::one, false);
}

void err_sound() {
    for (unsigned hz = 800; hz >= 100; hz -= 50) {
        con_sound(hz);
        con_delay(25);
    }
    con_nosound();
    con_delay(1000);
}

void gettime(TIME_OF_DAY *t) {
    dostime_t now;
    dos_gettime(&now);
    t->ti_hour = now.hour;
    t->ti_min = now.minute;
    t->ti_hund = now.hsecond;
    t->ti_sec = now.second;
}

int cfg_number(const char *field, size_t size) {
    size_t i = 0;
    while (i < size && field[i] == ' ')
        ++i;
    int n = 0;
    while (i < size && field[i] >= '0' && field[i] <= '9')
        n = n * 10 + (field[i++] - '0');
    return n;
}

bool cfg_yes(const char *field) {
    return field[0] == 'Y' || field[0] == 'y';
}

std::string cfg_name(const char *field, size_t size) {
    std::string s(field, strnlen(field, size));
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}
