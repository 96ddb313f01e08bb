#include "config/config.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "pc/console.h"
#include "pc/dos.h"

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
        field[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(field[i])));
}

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

void get_gtpath() {
    const char *value = dos_getenv("GTPATH");
    if (!value) {
        err_sound();
        con_textcolor(12);
        con_cputs("\nGTPATH Environment Variable Not Set\n");
        dos_exit(1);
    }
    VARS.GTP = value;
    // A host path written with "/" already ends in a separator.
    if (VARS.GTP.empty() || (VARS.GTP.back() != '\\' && VARS.GTP.back() != '/')) VARS.GTP += '\\';
}

std::string cfg_path() {
    return VARS.GTP + "KORVALE\\RUSHPOLL.CNF";
}

int readcfg(int cnf_num) {
    const std::string path = cfg_path();
    int fd = dos_open_rw_create(path);
    if (fd < 0) {
        dos_mkdir(VARS.GTP + "KORVALE");
        fd = dos_open_rw_create(path);
        if (fd < 0) {
            err_sound();
            dos_perror("Perror");
            con_cputs("Fatal Error Reading Configuration");
            dos_exit(4);
        }
    }
    for (int i = 1; i < cnf_num; ++i)
        dos_lseek(fd, sizeof(CRASH_CFG), 1);

    // A short read leaves the rest of CONFIG as it was.
    auto *dst = reinterpret_cast<unsigned char *>(&CONFIG);
    unsigned got = 0;
    while (got < sizeof(CRASH_CFG)) {
        int n = dos_read(fd, dst + got, static_cast<unsigned>(sizeof(CRASH_CFG) - got));
        if (n <= 0) break;
        got += static_cast<unsigned>(n);
    }
    dos_close(fd);
    if (got < sizeof(CRASH_CFG)) return 1;

    if (cfg_yes(CONFIG.RESET_PRI))
        for (NODE_ENTRY &e : CONFIG.NODE)
            e.priority = '1';
    if (CONFIG.version < 145) {
        CONFIG.version = 145;
        writecfg(255);
    }
    return 0;
}

void writecfg(int cnf_num) {
    upcase(CONFIG.RTE_NAME, sizeof CONFIG.RTE_NAME);
    upcase(CONFIG.MAIL_DISK, sizeof CONFIG.MAIL_DISK);
    upcase(CONFIG.DSZ_TYPE, sizeof CONFIG.DSZ_TYPE);
    upcase(CONFIG.USE_BIMD, sizeof CONFIG.USE_BIMD);
    upcase(CONFIG.DO_RECON, sizeof CONFIG.DO_RECON);
    upcase(CONFIG.MDRIVER, sizeof CONFIG.MDRIVER);

    const std::string path = cfg_path();
    int fd = dos_open_rw_create(path);
    if (fd < 0) {
        err_sound();
        dos_perror("ERROR");
        std::printf("Fatal Error Opening %s For Update", path.c_str());
        dos_exit(4);
    }
    if (cnf_num == 255) {
        for (int i = 0; i < 9; ++i)
            dos_write(fd, &CONFIG, sizeof CONFIG);
    } else {
        for (int i = 1; i < cnf_num; ++i)
            dos_lseek(fd, sizeof(CRASH_CFG), 1);
        dos_write(fd, &CONFIG, sizeof CONFIG);
    }
    dos_close(fd);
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
