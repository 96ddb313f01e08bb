// DOS paths, batch quoting and the start helper's files.
#include "pc/exec/dosbox_text.h"

#include "pc/dos/dos_names.h"

#include <cctype>
#include <cstring>

bool dos_path_takes(const std::string &path, bool dir) {
    if (path.size() < 3 || !std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':' ||
        path[2] != '\\')
        return false;
    const std::string rest = path.substr(2);
    // The count starts at the "\" after the colon, so a directory passes with up to 51 characters
    // there: 51 + 13 = 64.
    if (rest.size() + (dir ? 13 : 0) > DOS_PATH_MAX) return false;
    size_t i = 1;
    // For "C:\" the rest is one character long and the loop never runs, so a root is taken. One
    // trailing "\" also passes, because i then stands at the end.
    while (i < rest.size()) {
        size_t j = rest.find('\\', i);
        if (j == std::string::npos) j = rest.size();
        if (!dos_83_name(rest.substr(i, j - i))) return false;
        i = j + 1;
    }
    return true;
}

bool dosbox_shell_safe(const std::string &s, bool in_quotes) {
    for (unsigned char c : s) {
        // The bytes are compared unsigned: as signed char, letters above 127 would be negative and
        // be refused as control characters.
        if (c < ' ' || c == '<' || c == '>' || c == '|') return false;
        if (in_quotes && c == '"') return false;
    }
    return true;
}

std::string batch_quoted(const std::string &s) {
    std::string out;
    for (char c : s) {
        out += c;
        if (c == '%') out += '%';
    }
    return out;
}

std::string dosbox_helper_args(const std::string &dir, const std::string &program,
                               const std::string &check, const std::string &tail,
                               const std::vector<std::string> &env) {
    // Each NUL is added as a char, because a "\0" literal would add nothing and the fields would
    // run together.
    std::string a = dir + '\0' + program + '\0' + check + '\0';
    // Text past 126 characters is cut off here without notice. The length byte does not count the
    // CR: " A" becomes 2, blank, A, CR.
    const std::string t = tail.substr(0, 126);
    a += static_cast<char>(t.size());
    a += t + '\r';
    for (const std::string &kv : env)
        a += kv + '\0';
    a += '\0';
    return a;
}

DosStart dosbox_start_result(const std::string &line) {
    DosStart r;
    if (line.size() < 3 || !std::strchr("RECA", line[0]) || line[1] != ' ') return r;
    size_t i = 2;
    int code = 0;
    // At most six digits are read, so the code stays below 1000000 and cannot overflow. What
    // follows the digits is ignored: "E 8" with a line end after it gives 8.
    for (; i < line.size() && i < 8 && std::isdigit(static_cast<unsigned char>(line[i])); ++i)
        code = code * 10 + (line[i] - '0');
    // With i still 2 there was no digit at all; r then keeps kind 0.
    if (i == 2 || code > 65535) return r;
    if (line[0] == 'R' && code > 255) return r;
    r.kind = line[0];
    r.code = code;
    return r;
}

std::string dosbox_start_reason(const DosStart &r, const std::string &program,
                                const std::string &dir) {
    const std::string n = std::to_string(r.code);
    switch (r.kind) {
    case 'E':
        switch (r.code) {
        case 2: return "DOS found no file " + program;
        case 3: return "DOS found no directory for " + program;
        case 5: return "DOS was denied access to " + program;
        case 8: return "DOS could not load it (not enough memory)";
        case 10: return "DOS could not load it (its environment is not valid)";
        case 11: return "DOS could not load it (not a valid program)";
        default: return "DOS could not load it (DOS error " + n + ")";
        }
    case 'C': return "DOS could not change to " + dir + " (DOS error " + n + ")";
    case 'A': return "its start could not be handed to DOS";
    default: return "DOSBox ended without its exit code";
    }
}

std::vector<std::string> dosbox_screen_rows(const std::string &cells) {
    std::vector<std::string> rows;
    // A row is 80 cells of 2 bytes, 160 in all, and one that is not complete is dropped: 1000
    // bytes give 6 rows.
    for (size_t row = 0; row < 25 && (row + 1) * 160 <= cells.size(); ++row) {
        std::string text;
        for (size_t col = 0; col < 80; ++col) {
            const char c = cells[row * 160 + col * 2];
            text += c == '\0' ? ' ' : c;
        }
        // In a blank row nothing is found, and npos + 1 wraps to 0, so the whole row is erased.
        // dosbox_rows_tail relies on such rows being empty.
        text.erase(text.find_last_not_of(' ') + 1);
        rows.push_back(text);
    }
    return rows;
}

std::vector<std::string> dosbox_rows_tail(const std::vector<std::string> &rows, int n) {
    std::vector<std::string> shown;
    for (const std::string &r : rows)
        if (!r.empty()) shown.push_back(r);
    // A negative n would turn into a huge size_t below and keep every row.
    if (n < 0) n = 0;
    // With 5 rows shown and n = 2, the first 3 go and the order stays.
    if (shown.size() > static_cast<size_t>(n)) shown.erase(shown.begin(), shown.end() - n);
    return shown;
}
