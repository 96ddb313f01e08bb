// doc/ARCHITECTURE.md's index of the window library against the code: every
// function declared in window/*.h has its row, the file the row names
// defines it, and every row names a declared function, so the map cannot go
// stale (scripts/window-index.sh --write brings it up to date).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

const std::string SRC = RP_SOURCE_DIR;

std::vector<std::string> lines_of(const std::string &path) {
    std::vector<std::string> lines;
    std::istringstream in(read_file(path));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The function a line declares or defines from its first column, or "".
std::string function_on(const std::string &line) {
    static const std::regex re(
        R"(^(?:inline\s+)?(?!(?:extern|typedef|using|constexpr|struct|namespace|enum|class|template)\b))"
        R"([A-Za-z_][\w\s*&:<>,]*?[\s*&]([A-Za-z_]\w*)\s*\()");
    std::smatch m;
    return std::regex_search(line, m, re) ? m[1].str() : "";
}

bool ends_with(const std::string &s, const std::string &end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// name -> header, for every function the library's headers declare.
std::map<std::string, std::string> declared() {
    std::map<std::string, std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(SRC + "/window"))
        if (e.path().extension() == ".h")
            for (const std::string &line : lines_of(e.path()))
                if (const std::string name = function_on(line); !name.empty())
                    names.emplace(name, "window/" + e.path().filename().string());
    return names;
}

// name -> file, the rows of the index.
std::map<std::string, std::string> index_rows() {
    static const std::regex row(R"(^\| `(\w+)` \| `(window/[\w.]+)` \|)");
    std::map<std::string, std::string> rows;
    std::smatch m;
    for (const std::string &line : lines_of(SRC + "/doc/ARCHITECTURE.md"))
        if (std::regex_search(line, m, row)) rows[m[1].str()] = m[2].str();
    return rows;
}

// `file` defines `name`: a source's line that is no declaration, or an
// inline function of a header.
bool defines(const std::string &file, const std::string &name) {
    const bool header = ends_with(file, ".h");
    for (std::string line : lines_of(SRC + "/" + file)) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
            line.pop_back();
        if (function_on(line) != name) continue;
        if (header ? line.rfind("inline", 0) == 0 : !ends_with(line, ";")) return true;
    }
    return false;
}

} // namespace

TEST(WindowIndex, EveryDeclaredFunctionHasItsRowAndTheRowItsFile) {
    const auto names = declared();
    const auto rows = index_rows();
    ASSERT_GT(names.size(), 50u) << "window/*.h read wrongly";
    for (const auto &[name, header] : names) {
        const auto row = rows.find(name);
        if (row == rows.end()) {
            ADD_FAILURE() << name << " (" << header << ") has no row in doc/ARCHITECTURE.md";
            continue;
        }
        EXPECT_TRUE(defines(row->second, name))
            << name << ": doc/ARCHITECTURE.md says " << row->second << ", which does not define it";
    }
}

TEST(WindowIndex, EveryRowNamesADeclaredFunction) {
    const auto names = declared();
    const auto rows = index_rows();
    ASSERT_FALSE(rows.empty()) << "doc/ARCHITECTURE.md has no index rows";
    for (const auto &[name, file] : rows)
        EXPECT_TRUE(names.count(name)) << name << " (" << file << ") is declared in no window/*.h";
}
