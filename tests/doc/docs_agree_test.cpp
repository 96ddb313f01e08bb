// The README, the man page and --help name the same options, variables,
// files and exit codes, and the program reads no variable they leave out.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "support/test_support.h"

namespace {

// RP_SOURCE_DIR has to be a string literal set by the build; the paths below add their own leading
// slash to it.
const std::string SRC = RP_SOURCE_DIR;

std::string readme() {
    return read_file(SRC + "/README.md");
}

std::string man_page() {
    return read_file(SRC + "/doc/rushpoll.1");
}

// The text of a man page section: from its .SH line to the next.
std::string man_section(const std::string &name) {
    const std::string page = man_page();
    // The newline closes the heading, so OPTIONS does not match a longer heading that merely
    // begins with it. A name of two words, such as EXIT STATUS, must stand unquoted in the page.
    const std::string head = ".SH " + name + "\n";
    const size_t at = page.find(head);
    // A section that is not found yields an empty text, which the tests then report as missing
    // entries or as too small a set.
    if (at == std::string::npos) return {};
    const size_t end = page.find("\n.SH ", at + head.size());
    return page.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The text of a README section: from its "## " heading to the next.
std::string readme_section(const std::string &name) {
    const std::string text = readme();
    // The newline in front ties the match to the start of a line, and the blank after ## keeps
    // deeper ### headings inside the section.
    const std::string head = "\n## " + name + "\n";
    const size_t at = text.find(head);
    if (at == std::string::npos) return {};
    const size_t end = text.find("\n## ", at + head.size());
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// What roff shows of `text`, roughly: font macros and escapes gone, the
// words of an alternating-font macro (.BI /C n) run together, \- a dash.
std::string roff_shown(const std::string &text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        size_t eol = text.find('\n', i);
        if (eol == std::string::npos) eol = text.size();
        std::string line = text.substr(i, eol - i);
        i = eol + 1;
        // Position 3 holds the blank after a two-letter macro, so the words begin at 4: ".BI /C n"
        // leaves "/C n", which is then joined to "/Cn".
        const bool alternating = line.size() > 3 && line[0] == '.' &&
                                 std::string("BIR").find(line[1]) != std::string::npos &&
                                 std::string("BIR").find(line[2]) != std::string::npos;
        if (alternating) {
            std::string joined;
            for (char c : line.substr(4))
                if (c != ' ' && c != '"') joined += c;
            line = joined;
        } else if (line.rfind(".B ", 0) == 0 || line.rfind(".I ", 0) == 0) {
            line = line.substr(3);
        }
        for (const char *font : {"\\fI", "\\fB", "\\fR", "\\fP"})
            line = std::regex_replace(line, std::regex(font), "");
        // The page writes an option's dashes as \-, the usage text as plain ones; \-\-plan has to
        // become --plan before the two can be compared.
        line = std::regex_replace(line, std::regex("\\\\-"), "-");
        out += line + "\n";
    }
    return out;
}

// The texts that `group` captured, group 0 being the whole match. The set drops repeats and sorts,
// so neither the order nor the number of mentions in a document matters.
std::set<std::string> matches(const std::string &text, const std::string &pattern, int group = 0) {
    std::set<std::string> found;
    // The iterator keeps a pointer to the expression, so it needs a named object that outlives the
    // loop.
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it)
        found.insert((*it)[group].str());
    return found;
}

// The program's own sources (the tests and benchmarks aside).
std::string program_sources() {
    std::string all;
    // A new source directory has to be added here, or the variables it reads go unchecked. A
    // listed directory that does not exist makes the iterator throw, which fails the test.
    for (const char *dir : {"pc", "run", "config", "driver", "editor", "messages", "window"})
        for (const auto &e : std::filesystem::recursive_directory_iterator(SRC + "/" + dir))
            if (e.path().extension() == ".cpp" || e.path().extension() == ".h")
                all += read_file(e.path().string());
    return all;
}

// One blank before each name, and "" for an empty set. Comparing two sets in this form makes a
// failure print the names themselves.
std::string joined(const std::set<std::string> &names) {
    std::string s;
    for (const auto &n : names)
        s += " " + n;
    return s;
}

TEST(DocsAgree, EveryVariableTheProgramReadsIsDocumentedInBoth) {
    const std::string code = program_sources();
    // Only the opening quote is part of the pattern, so a literal that goes on after the name, say
    // with an equals sign, counts as well.
    std::set<std::string> names = matches(code, "\"(RUSHPOLL_[A-Z_]+)", 1);
    // The prefix of the drive variables is documented as RUSHPOLL_DRIVE_<letter>.
    ASSERT_EQ(names.erase("RUSHPOLL_DRIVE_"), 1u);
    // Only a name written as a literal in the call is found; one passed in a variable is not.
    for (const std::string &v : matches(code, "getenv\\(\"([A-Z_]+)\"\\)", 1))
        names.insert(v);
    // Read for the host's own sake, not settings of Rushpoll: where the
    // terminal's entries, the shell's start-up files and the display are.
    for (const char *host : {"HOME", "ENV", "ZDOTDIR", "TERMINFO", "TERMINFO_DIRS", "PATH",
                             "COMSPEC", "DISPLAY", "WAYLAND_DISPLAY", "TMPDIR", "PROMPT"})
        names.erase(host);
    // Guards against a search that finds nothing, since an empty list would pass all the checks
    // below.
    ASSERT_TRUE(names.count("GTPATH") && names.count("RUSHPOLL_LOG")) << joined(names);
    const std::string env = man_section("ENVIRONMENT");
    const std::string text = readme();
    std::string missing_man, missing_readme;
    for (const std::string &v : names) {
        // The newline or blank after the name keeps a longer variable with the same beginning from
        // standing in for it.
        if (!has(env, ".B " + v + "\n") && !has(env, ".BI " + v + " ")) missing_man += " " + v;
        if (!has(text, "`" + v)) missing_readme += " " + v;
    }
    if (!has(env, ".BI RUSHPOLL_DRIVE_ letter")) missing_man += " RUSHPOLL_DRIVE_<letter>";
    if (!has(text, "RUSHPOLL_DRIVE_<letter>")) missing_readme += " RUSHPOLL_DRIVE_<letter>";
    EXPECT_EQ(missing_man, "") << "not in the man page's ENVIRONMENT";
    EXPECT_EQ(missing_readme, "") << "not in the README";
}

TEST(DocsAgree, ExitCodesAreTheSameInBoth) {
    // The row's final newline is left unmatched, because the next row needs it as its own first
    // character.
    const std::set<std::string> in_readme =
        matches(readme_section("Exit codes"), "\n\\| ([0-9]+(\\+N)?) \\|", 1);
    const std::set<std::string> in_man =
        matches(man_section("EXIT STATUS"), "\n\\.BI? ([0-9]+\\+?)( N)?\n", 1);
    std::set<std::string> man_codes;
    // A man page line ".BI 10+ N" is captured as "10+"; adding the N gives "10+N", the README's
    // spelling.
    for (std::string c : in_man)
        man_codes.insert(c.back() == '+' ? c + "N" : c);
    // Without a lower bound, two sections that both failed to parse would agree as empty sets.
    EXPECT_GE(in_readme.size(), 11u) << joined(in_readme);
    EXPECT_EQ(joined(in_readme), joined(man_codes));
}

TEST(DocsAgree, EveryOptionOfTheUsageIsDocumentedInBoth) {
    std::string usage;
    ASSERT_EQ(run_shell(std::string(RP_BINARY) + " --help", &usage), 0);
    // An option must follow a blank, a bracket, a comma or the start, so the slash inside net/node
    // is not taken for one. "/T:hh:mm" is taken whole, placeholder letters included.
    std::set<std::string> options = matches(usage, "(^|[ \\[,])(--?[a-z]+|/[A-Z?]+[a-z:]*)", 2);
    ASSERT_TRUE(options.count("--plan") && options.count("/NC")) << joined(options);
    const std::string text = readme();
    const std::string man = roff_shown(man_section("OPTIONS") + man_section("SYNOPSIS"));
    std::string missing_man, missing_readme;
    for (const std::string &o : options) {
        if (!has(man, o)) missing_man += " " + o;
        if (!has(text, "`" + o)) missing_readme += " " + o;
    }
    EXPECT_EQ(missing_man, "") << "not in the man page's OPTIONS";
    EXPECT_EQ(missing_readme, "") << "not in the README";
}

TEST(DocsAgree, TheFilesAreTheSameInBoth) {
    // Directories fall away: KORVALE/RUSHPOLL.CNF gives RUSHPOLL.CNF, as a slash cannot be part of
    // the name.
    const std::string pattern = "([A-Z_$][A-Z0-9_$]*\\.[A-Z$]{3}|rushpoll\\.dat)";
    const std::set<std::string> in_readme = matches(readme_section("Files"), pattern, 1);
    const std::set<std::string> in_man = matches(man_section("FILES"), pattern, 1);
    EXPECT_GE(in_readme.size(), 8u) << joined(in_readme);
    EXPECT_EQ(joined(in_readme), joined(in_man));
}

// The ESC delay's default, where each document states it, is the program's.
TEST(DocsAgree, EscDelayDefault) {
    const std::set<std::string> in_readme =
        matches(readme(), "`ESCDELAY` milliseconds \\(default ([0-9]+)\\)", 1);
    // [^.]* may cross line ends but no full stop, so the default must be stated in the first
    // sentence after the name.
    const std::set<std::string> in_man =
        matches(man_section("ENVIRONMENT"), "ESCDELAY\n[^.]*\\(default ([0-9]+)", 1);
    const std::set<std::string> in_code =
        matches(read_file(SRC + "/pc/face/key_timing.h"), "default_esc_delay = ([0-9]+);", 1);
    // The header is read as text, so the constant must keep this spelling. A document that states
    // no default, or two different ones, then differs from this single number.
    ASSERT_EQ(in_code.size(), 1u);
    EXPECT_EQ(joined(in_readme), joined(in_code));
    EXPECT_EQ(joined(in_man), joined(in_code));
}

} // namespace
