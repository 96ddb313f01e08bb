/*
 * Implements the file, shell, waiting and process helpers the tests share. Some failures come back
 * as plain values, an empty string for an unreadable file or -1 when no pipe opens, while a failed
 * mkdtemp throws.
 */
#include "support/test_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "rushpoll-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path, ec);
}

std::string read_file(const std::string &host_path) {
    std::ifstream in(host_path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const std::string &host_path, const std::string &bytes) {
    std::ofstream out(host_path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

int run_shell(const std::string &command, std::string *out) {
    FILE *p = popen(command.c_str(), "r");
    if (!p) return -1;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        text.append(buf, n);
    int status = pclose(p);
    if (out) *out = text;
    // A shell killed by a signal gives 128 plus the signal's number, so SIGKILL (9) reads as 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool wait_until(const std::function<bool()> &done, int seconds) {
    // 40 looks of 25 ms make a second; the call after the loop catches a change during the last
    // sleep.
    for (int i = 0; i < seconds * 40 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    return done();
}

std::string first_line(const std::string &s) {
    return s.substr(0, s.find('\n'));
}

bool alive(const std::string &pid) {
    if (pid.empty()) return false;
    const std::string st = read_file("/proc/" + pid + "/stat");
    // The process name in parentheses may itself hold blanks or ')', so the last ')' is the one to
    // count from; the state letter stands two places on.
    const size_t close = st.rfind(')');
    return close != std::string::npos && close + 2 < st.size() && st[close + 2] != 'Z';
}

bool tools_required() {
    const char *v = std::getenv("RUSHPOLL_TESTS_REQUIRE_TOOLS");
    return v != nullptr && std::string(v) == "1";
}
