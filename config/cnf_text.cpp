// RUSHPOLL.CNF as text. One configuration is a "configuration n" line, its
// version, its settings by name, the reserved block and 40 node lines:
//
//   node 7 123/456 "/B           " 1
//
// A value in quotes holds exact bytes: \" \\ and \xNN stand for a quote, a
// backslash and any byte that is not printable ASCII, so blanks at the end
// of a field, NULs and odd bytes all come back. A setting's text ends at its
// last byte that is not NUL and is filled with NULs again on the way back.
#include "config/cnf_text.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "config/cnf_file.h"
#include "config/config.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_rewrite.h"

namespace {

// One setting as its word in the text and its stretch of bytes in CRASH_CFG. Writing and reading
// both go through this table, so the two directions use the same place and size.
struct FieldSpec {
    const char *name;
    size_t offset;
    size_t size;
};

// The order here is the order of the lines on export; on import they may come in any order within
// their configuration. version and the nodes have code of their own. A field of the record that is
// neither here nor handled there would silently come back with its default value after an export
// and import.
constexpr FieldSpec SETTINGS[] = {
    {"RTE_NAME", offsetof(CRASH_CFG, RTE_NAME), sizeof CRASH_CFG::RTE_NAME},
    {"MAIL_DISK", offsetof(CRASH_CFG, MAIL_DISK), sizeof CRASH_CFG::MAIL_DISK},
    {"DSZ_TYPE", offsetof(CRASH_CFG, DSZ_TYPE), sizeof CRASH_CFG::DSZ_TYPE},
    {"USE_BIMD", offsetof(CRASH_CFG, USE_BIMD), sizeof CRASH_CFG::USE_BIMD},
    {"DO_RECON", offsetof(CRASH_CFG, DO_RECON), sizeof CRASH_CFG::DO_RECON},
    {"MAX_CALL", offsetof(CRASH_CFG, MAX_CALL), sizeof CRASH_CFG::MAX_CALL},
    {"MDRIVER", offsetof(CRASH_CFG, MDRIVER), sizeof CRASH_CFG::MDRIVER},
    {"MAXTIME", offsetof(CRASH_CFG, MAXTIME), sizeof CRASH_CFG::MAXTIME},
    {"RESET_PRI", offsetof(CRASH_CFG, RESET_PRI), sizeof CRASH_CFG::RESET_PRI},
    {"TIME_OPTN", offsetof(CRASH_CFG, TIME_OPTN), sizeof CRASH_CFG::TIME_OPTN},
    {"DO_MDIST", offsetof(CRASH_CFG, DO_MDIST), sizeof CRASH_CFG::DO_MDIST},
    {"MDIST", offsetof(CRASH_CFG, MDIST), sizeof CRASH_CFG::MDIST},
    {"reserved", offsetof(CRASH_CFG, reserved), sizeof CRASH_CFG::reserved},
};
constexpr int N_SETTINGS = sizeof SETTINGS / sizeof SETTINGS[0];
constexpr size_t MAX_TEXT = 1 << 20; // far above the ~40 KB of nine configurations

// Each line starts with #, so cnf_from_text skips the header when the text is read back.
const char HEADER[] =
    "# Rushpoll configurations (KORVALE\\RUSHPOLL.CNF); rushpoll --import reads this back.\n"
    "# In \"...\" \\\" \\\\ and \\xNN stand for a quote, a backslash and any byte that is\n"
    "# not printable ASCII. Node lines: number, net/node, call modifiers, priority.\n"
    "# A setting or node left out takes the value of a new configuration.\n";

// Takes an unsigned char on purpose: as a signed char, a byte from 0x80 up would be negative. A
// tab is not plain, so quoted() writes it as \x09, the form split() asks for.
bool plain(unsigned char c) {
    return c >= 0x20 && c <= 0x7E;
}

std::string quoted(const char *p, size_t n) {
    static const char hex[] = "0123456789ABCDEF";
    std::string s = "\"";
    for (size_t i = 0; i < n; ++i) {
        // The cast keeps the shift below within the hex table. Byte 0x1B gives hex[1] and hex[11],
        // so it is written as \x1B.
        const auto c = static_cast<unsigned char>(p[i]);
        if (c == '"' || c == '\\') {
            s += '\\';
            s += static_cast<char>(c);
        } else if (plain(c)) {
            s += static_cast<char>(c);
        } else {
            s += "\\x";
            s += hex[c >> 4];
            s += hex[c & 15];
        }
    }
    return s + "\"";
}

// Bare where that reads back the same, quoted otherwise.
std::string word(const char *p, size_t n) {
    // An empty value must be quoted, or it would leave no token on the line. Blanks also force
    // quotes because split() ends a word at them: priority '3' is written as 3, but a blank
    // priority as " ".
    bool bare = n > 0;
    for (size_t i = 0; i < n && bare; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        bare = plain(c) && c != ' ' && c != '"' && c != '\\';
    }
    return bare ? std::string(p, n) : quoted(p, n);
}

void put_config(std::string *out, int n, const CRASH_CFG &c) {
    const char *base = reinterpret_cast<const char *>(&c);
    *out += "\nconfiguration " + std::to_string(n) + "\n";
    *out += "version " + std::to_string(c.version) + "\n";
    for (const FieldSpec &f : SETTINGS) {
        // Cuts only the NULs at the end: the bytes A, NUL, B, NUL become "A\x00B". A field of
        // nothing but NULs becomes "", which setting_line turns into NULs again.
        size_t len = f.size;
        while (len > 0 && base[f.offset + len - 1] == '\0')
            --len;
        *out += std::string(f.name) + " " + quoted(base + f.offset, len) + "\n";
    }
    for (int k = 0; k < 40; ++k) {
        const NODE_ENTRY &e = c.NODE[k];
        // net and node are taken as exactly three bytes each, with no terminator expected. Blank
        // ones give a key with blanks in it, which word() then puts in quotes.
        const std::string key = std::string(e.net, 3) + "/" + std::string(e.node, 3);
        *out += (k < 9 ? "node  " : "node ") + std::to_string(k + 1) + " " +
                word(key.data(), key.size()) + " " + quoted(e.modifiers, sizeof e.modifiers) + " " +
                word(&e.priority, 1);
        // The two closing bytes are written only when one of them is not zero; node_line sets both
        // to zero when they are left out. Both are read from the address of nul, so spare must
        // stay directly behind it in NODE_ENTRY.
        if (e.nul != 0 || e.spare != 0) *out += " " + quoted(&e.nul, 2);
        *out += "\n";
    }
}

// --- reading back ---

struct Token {
    // The value with quotes and escapes already resolved. Whether it was quoted is not kept, so 7
    // and "7" mean the same to the code that follows.
    std::string bytes;
};

// Splits one line into words and quoted values; false with *what set.
bool split(const std::string &line, std::vector<Token> *tokens, std::string *what) {
    // Gives 0 to 15 for a hex digit of either case and -1 for any other character, which the
    // escape test below relies on.
    auto hexval = [](char h) {
        if (h >= '0' && h <= '9') return h - '0';
        if (h >= 'a' && h <= 'f') return h - 'a' + 10;
        if (h >= 'A' && h <= 'F') return h - 'A' + 10;
        return -1;
    };
    size_t i = 0;
    // The whole line is checked before any of it is split, so the loop below meets only printable
    // ASCII and tabs. A raw control or high byte is refused even inside quotes, where it has to be
    // written as an escape.
    for (size_t j = 0; j < line.size(); ++j) {
        const auto c = static_cast<unsigned char>(line[j]);
        if (!plain(c) && c != '\t') {
            char buf[80];
            std::snprintf(buf, sizeof buf, "byte 0x%02X: write it as \\x%02X inside a quoted value",
                          c, c);
            *what = buf;
            return false;
        }
    }
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        Token t;
        if (line[i] == '"') {
            ++i;
            // Leaves only at the closing quote or with an error. A # or a blank in here is an
            // ordinary character of the value.
            for (;;) {
                if (i >= line.size()) {
                    *what = "a quoted value is not closed";
                    return false;
                }
                char c = line[i];
                if (c == '"') break;
                // A tab passed the check above because it may separate words; within a value it
                // would be an unprintable byte, so it must be written out.
                if (c == '\t') {
                    *what = "a tab inside a quoted value: write it as \\x09";
                    return false;
                }
                if (c != '\\') {
                    t.bytes += c;
                    ++i;
                    continue;
                }
                // NUL stands for a backslash at the very end of the line. It matches none of the
                // escapes and so ends in the error below.
                char e = i + 1 < line.size() ? line[i + 1] : '\0';
                if (e == '"' || e == '\\') {
                    t.bytes += e;
                    i += 2;
                } else if (e == 'x' && i + 3 < line.size() && hexval(line[i + 2]) >= 0 &&
                           hexval(line[i + 3]) >= 0) {
                    // Both digits are known to be on the line and valid here. For \x1B this is 1 *
                    // 16 + 11 = 27, and the step of 4 passes the backslash, the x and the two
                    // digits.
                    t.bytes += static_cast<char>(hexval(line[i + 2]) * 16 + hexval(line[i + 3]));
                    i += 4;
                } else {
                    *what = "a backslash in a quoted value must be \\\", \\\\ or \\x and two hex "
                            "digits";
                    return false;
                }
            }
            ++i; // the closing quote
            // Without this test, "AB"CD would be split into two values as if a blank stood between
            // them.
            if (i < line.size() && line[i] != ' ' && line[i] != '\t') {
                *what = "a blank must follow a quoted value";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
                if (line[i] == '"' || line[i] == '\\') {
                    *what = "a quote or backslash inside a word: put the value in quotes";
                    return false;
                }
                t.bytes += line[i++];
            }
        }
        // An empty token is kept too: "" is a real value of no bytes and counts towards the number
        // of values on a line.
        tokens->push_back(std::move(t));
    }
    return true;
}

// Compares without regard to case, for ASCII letters only and whatever the locale. The sizes are
// compared first, so a NUL within a cannot make a longer word match.
bool same_word(const std::string &a, const char *b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// A decimal number in [lo, hi].
bool number(const std::string &s, long lo, long hi, long *v) {
    if (s.empty()) return false;
    size_t i = s[0] == '-' ? 1 : 0;
    // Refuses a lone minus sign and anything longer than 7 characters. The length limit keeps n
    // far from overflowing in the loop, and the longest number needed, -32768, has 6. A plus sign
    // is refused as a non-digit.
    if (i == s.size() || s.size() > 7) return false;
    long n = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        n = n * 10 + (s[i] - '0');
    }
    if (s[0] == '-') n = -n;
    // *v is written only after this check, so a caller's variable stays as it was on failure.
    if (n < lo || n > hi) return false;
    *v = n;
    return true;
}

// One configuration while it is being read. It starts as a new configuration, which is how
// settings and nodes left out get their values. The flags record which lines have been seen, so
// that a second one is an error instead of quietly replacing the first.
struct ParsedCfg {
    CRASH_CFG cfg = default_config();
    int line = 0; // of its "configuration" line; 0 while not given
    bool version = false;
    bool setting[N_SETTINGS] = {};
    bool node[40] = {};
};

bool version_line(const std::vector<Token> &t, ParsedCfg *p, std::string *what) {
    long v;
    // The range is that of int16_t, so the cast below loses nothing.
    if (t.size() != 2 || !number(t[1].bytes, -32768, 32767, &v)) {
        *what = "version needs one number from -32768 to 32767";
        return false;
    }
    if (p->version) {
        *what = "version is given twice";
        return false;
    }
    p->version = true;
    p->cfg.version = static_cast<int16_t>(v);
    return true;
}

// The line of setting SETTINGS[s].
bool setting_line(const std::vector<Token> &t, int s, ParsedCfg *p, std::string *what) {
    const FieldSpec &f = SETTINGS[s];
    if (t.size() != 2) {
        *what = std::string(f.name) + " needs one value";
        return false;
    }
    // The memcpy below trusts this check; a longer value would run into the next field of the
    // record.
    if (t[1].bytes.size() > f.size) {
        *what = std::string(f.name) + " holds at most " + std::to_string(f.size) + " bytes";
        return false;
    }
    if (p->setting[s]) {
        *what = std::string(f.name) + " is given twice";
        return false;
    }
    p->setting[s] = true;
    char *base = reinterpret_cast<char *>(&p->cfg);
    // Clears the whole field first, or a value shorter than the default would keep the default's
    // last bytes behind it.
    std::memset(base + f.offset, 0, f.size);
    std::memcpy(base + f.offset, t[1].bytes.data(), t[1].bytes.size());
    return true;
}

// What is wrong with a node line's fields ("" when nothing), as the
// editor's fields take them; *k its number.
std::string node_mistake(const std::vector<Token> &t, long *k) {
    // The count includes the word node itself: five tokens, or six when the two closing bytes are
    // given.
    if (t.size() < 5 || t.size() > 6)
        return "node needs its number, net/node, call modifiers and priority";
    // The range is what lets node_line use k - 1 as an index into the 40 nodes without a check of
    // its own.
    if (!number(t[1].bytes, 1, 40, k)) return "a node number is 1 to 40";
    const std::string &key = t[2].bytes;
    // Fixes the layout node_line copies from: bytes 0 to 2 are net, byte 3 the slash, bytes 4 to 6
    // node. The six characters themselves are not checked to be digits.
    if (key.size() != 7 || key[3] != '/')
        return "net/node must be three characters, \"/\" and three characters, as in 123/045";
    // node_line copies the modifiers without a further check, so this limit must not exceed the
    // size of NODE_ENTRY's modifiers.
    if (t[3].bytes.size() > 13) return "call modifiers hold at most 13 characters";
    if (t[4].bytes.size() != 1) return "a priority is one character";
    // As the editor's field takes it ("%1[1-9 ]c").
    if (const char pri = t[4].bytes[0]; pri != ' ' && (pri < '1' || pri > '9'))
        return "a priority is 1 to 9, or \" \" for none";
    if (t.size() == 6 && t[5].bytes.size() != 2) return "the end of a node entry is two bytes";
    return {};
}

bool node_line(const std::vector<Token> &t, ParsedCfg *p, std::string *what) {
    long k = 0;
    *what = node_mistake(t, &k);
    if (!what->empty()) return false;
    // k is valid from here on, as node_mistake has found nothing wrong. Nothing is stored in the
    // node before this test, so a repeated line leaves the first one's values alone.
    if (p->node[k - 1]) {
        *what = "node " + std::to_string(k) + " is given twice";
        return false;
    }
    p->node[k - 1] = true;
    const std::string &key = t[2].bytes;
    NODE_ENTRY &e = p->cfg.NODE[k - 1];
    std::memcpy(e.net, key.data(), 3);
    std::memcpy(e.node, key.data() + 4, 3);
    std::memset(e.modifiers, ' ', sizeof e.modifiers); // as the editor fills it
    std::memcpy(e.modifiers, t[3].bytes.data(), t[3].bytes.size());
    e.priority = t[4].bytes[0];
    // The optional sixth token carries nul and spare, in the order put_config writes them.
    e.nul = t.size() == 6 ? t[5].bytes[0] : '\0';
    e.spare = t.size() == 6 ? t[5].bytes[1] : '\0';
    return true;
}

// One line that belongs to configuration `p`.
bool config_line(const std::vector<Token> &t, ParsedCfg *p, std::string *what) {
    // There is always a first token: cnf_from_text passes on only lines that split without error
    // and have something other than blanks on them.
    const std::string &kw = t[0].bytes;
    if (same_word(kw, "version")) return version_line(t, p, what);
    // s is both the row of SETTINGS and the index of the flag in ParsedCfg::setting.
    for (int s = 0; s < N_SETTINGS; ++s)
        if (same_word(kw, SETTINGS[s].name)) return setting_line(t, s, p, what);
    if (same_word(kw, "node")) return node_line(t, p, what);
    *what = "unknown word \"" + kw + "\"";
    return false;
}

} // namespace

// The caller must pass at least CNF_SIZE bytes, since the length is not checked here; cnf_export
// turns away shorter files first.
std::string cnf_to_text(const std::string &file) {
    std::string out = HEADER;
    for (unsigned n = 0; n < CNF_RECORDS; ++n) {
        CRASH_CFG c;
        // Copied into a CRASH_CFG of its own so that alignment within the string does not matter.
        // The ninth record starts at 8 * 1004 = 8032 and ends at 9036, which is CNF_SIZE.
        std::memcpy(&c, file.data() + n * CNF_RECORD, CNF_RECORD);
        put_config(&out, static_cast<int>(n + 1), c);
    }
    return out;
}

// Reads line by line, with current pointing at the configuration the last "configuration" line
// opened. The nine may come in any order, but each exactly once. The first mistake ends the
// reading, and *file is set only when the whole text is good, so a caller never gets a half-read
// image.
bool cnf_from_text(const std::string &text, std::string *file, CnfTextError *err) {
    ParsedCfg parsed[CNF_RECORDS];
    ParsedCfg *current = nullptr;
    int line_no = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        std::string line = text.substr(at, nl - at);
        // For a last line without a newline, nl is the size of the text, so this goes one past it
        // and ends the loop.
        at = nl + 1;
        ++line_no;
        // Accepts text with CR LF line ends; split() would otherwise refuse the CR as an
        // unprintable byte.
        if (!line.empty() && line.back() == '\r') line.pop_back();

        size_t first = line.find_first_not_of(" \t");
        // A comment takes a whole line. A # after the first word is part of a value, not the start
        // of a comment.
        if (first == std::string::npos || line[first] == '#') continue;
        std::vector<Token> t;
        std::string what;
        bool ok = split(line, &t, &what);
        // ok must be tested before t[0] is used, because a failed split may leave no tokens.
        if (ok && same_word(t[0].bytes, "configuration")) {
            long n;
            if (t.size() != 2 || !number(t[1].bytes, 1, 9, &n)) {
                what = "configuration needs one number from 1 to 9";
                ok = false;
            } else if (parsed[n - 1].line != 0) {
                what = "configuration " + std::to_string(n) + " is given twice (first on line " +
                       std::to_string(parsed[n - 1].line) + ")";
                ok = false;
            } else {
                current = &parsed[n - 1];
                // Also marks the configuration as given: line numbers start at 1, so 0 can mean
                // not seen.
                current->line = line_no;
            }
        } else if (ok && !current) {
            what = "\"" + t[0].bytes + "\" before the first configuration line";
            ok = false;
        } else if (ok) {
            ok = config_line(t, current, &what);
        }
        if (!ok) {
            *err = {line_no, what};
            return false;
        }
    }
    std::string image;
    for (unsigned n = 0; n < CNF_RECORDS; ++n) {
        if (parsed[n].line == 0) {
            *err = {0, "configuration " + std::to_string(n + 1) + " is missing"};
            return false;
        }
        // Records are put together by number, not in the order of the text; nine of 1004 bytes
        // make an image of 9036.
        image.append(reinterpret_cast<const char *>(&parsed[n].cfg), CNF_RECORD);
    }
    *file = std::move(image);
    return true;
}

namespace {

// Prints to standard error, which keeps messages out of text exported to standard output, and
// hands the code back so that a caller can report and return in one statement.
int say(int code, const std::string &text) {
    std::fprintf(stderr, "rushpoll: %s\n", text.c_str());
    return code;
}

// Reads errno as it is now, so it has to be called before anything else can change it after the
// failure.
std::string reason() {
    return std::strerror(errno);
}

// Handles closed on every path out.
struct Handle {
    int fd = -1;
    Handle(int f) : fd(f) {}
    ~Handle() {
        // A negative fd is skipped, so the result of a failed open can be put in a Handle and
        // tested afterwards.
        if (fd >= 0) dos_close(fd);
    }
    // A copy would close the same descriptor a second time, when it might already belong to
    // another file.
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
};

} // namespace

// Returns 1 without GTPATH, 4 when the path or the file is not usable, 8 when reading or writing
// fails, and 0 when the text is out. The file is checked in full before anything is written to
// standard output.
int cnf_export() {
    if (set_gtpath() != 0)
        return say(1, std::string("GTPATH Environment Variable Not Set\n") + GTPATH_HINT);
    const std::string path = dos_host_path(cfg_path());
    const std::string shown = shown_path(cfg_path());
    if (const std::string why = gtpath_problem(); !why.empty()) return say(4, why);
    Handle in(dos_open_read(path));
    if (in.fd < 0) return say(4, "cannot open " + shown + ": " + reason());
    std::string file;
    // Asks for the nine records only; bytes beyond them are not exported. A shorter file is no
    // error here and is told by its size below.
    if (cnf_read_at(in.fd, 0, CNF_SIZE, &file) != 0)
        return say(8, "cannot read " + shown + ": " + reason());
    if (file.empty())
        return say(4, shown + " holds no configuration yet; start Rushpoll once to create them");
    if (file.size() < CNF_SIZE) return say(4, cfg_short_note());
    const std::string text = cnf_to_text(file);
    // The flush belongs to the test: fwrite may only have filled the buffer, and a full disk would
    // show up when it is emptied.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        return say(8, "cannot write standard output: " + reason());
    return 0;
}

// First half of an import: it reads and checks the text and fills *image, but writes nothing to
// the board. cnf_import_write takes the image afterwards, so a mistake in the text is found while
// the old configurations are untouched.
int cnf_import_read(const char *name, std::string *image) {
    if (!name || !*name) return say(9, "--import needs the name of a file (- for standard input)");
    if (set_gtpath() != 0)
        return say(1, std::string("GTPATH Environment Variable Not Set\n") + GTPATH_HINT);
    // Said before the lock's KORVALE cannot be made in it.
    if (const std::string why = gtpath_problem(); !why.empty()) return say(4, why);

    const bool from_stdin = std::strcmp(name, "-") == 0;
    const std::string shown = from_stdin ? "standard input" : name;
    std::string text;
    {
        // The block closes the input before the text is parsed.
        Handle in(from_stdin ? 0 : dos_open_read(name));
        if (in.fd < 0) return say(2, "cannot open " + shown + ": " + reason());
        if (from_stdin) in.fd = -1; // not ours to close
        // Needed because in.fd has just become -1 for standard input, so that its destructor
        // leaves descriptor 0 open.
        const int fd = from_stdin ? 0 : in.fd;
        char buf[65536];
        for (;;) {
            int r = dos_read(fd, buf, sizeof buf);
            if (r < 0) return say(8, "cannot read " + shown + ": " + reason());
            if (r == 0) break;
            text.append(buf, static_cast<size_t>(r));
            // Tested after each read, so an endless input is cut off with at most 64 KiB held
            // beyond the limit. Exactly 1 MiB still passes.
            if (text.size() > MAX_TEXT)
                return say(9, shown + ": more than 1 MiB, not a configuration text");
        }
    }

    CnfTextError err;
    if (!cnf_from_text(text, image, &err))
        return say(9, shown + (err.line ? ":" + std::to_string(err.line) : std::string()) + ": " +
                          err.what + "; nothing imported");
    return 0;
}

// Second half of an import. The order matters: the old file is opened, then copied to the backup,
// and only then replaced, so a failed copy leaves the configurations as they were.
int cnf_import_write(const std::string &image) {
    dos_mkdir(VARS.GTP + "KORVALE"); // a board without one yet
    const std::string path = dos_host_path(cfg_path()), bak = dos_host_path(cfg_backup_path());
    Handle old(dos_open_rw_create(path));
    if (old.fd < 0 && errno == ELOOP)
        return say(12,
                   "cannot open " + path + " for update: another user's link; nothing imported");
    if (old.fd < 0) return say(4, "cannot open " + path + " for update: " + reason());
    // One byte is enough to tell whether there is anything to keep. With an empty file no copy is
    // made, so an earlier backup is not replaced by an empty one.
    std::string head;
    if (cnf_read_at(old.fd, 0, 1, &head) != 0)
        return say(8, "cannot read " + path + ": " + reason());
    // The copy is made anew, never written through a link.
    if (!head.empty() && dos_is_link(cfg_backup_path()))
        return say(12, "cannot write " + bak + ": a symbolic link; nothing imported");
    // With no bytes of its own and the rest taken from offset 0, this is a plain copy of the whole
    // old file, including anything beyond the nine records.
    if (!head.empty() && cnf_write_whole(bak, "", old.fd, 0) != 0)
        return say(8, "cannot write " + bak + ": " + reason() + "; nothing imported");
    // If this fails, the configurations stay as they were, but the backup has already been renewed
    // from them.
    if (cnf_write_whole(path, image) != 0)
        return say(8, "cannot write " + path + ": " + reason() + "; nothing imported");
    std::string done = "Nine configurations imported into " + path;
    if (!head.empty()) done += "; the old file is kept as " + bak;
    std::printf("%s\n", done.c_str());
    return 0;
}
