// Bytes sent to the terminal per screen change of the real editor, against
// the UTF-8 bytes of the cells that changed. The program runs on a
// pseudo-terminal (80 x 25) on the sample board under each terminal type of
// TYPES (or TERM_BYTES_TERM alone), TERM_BYTES_RUNS times (default 5);
// each key's output is read back by libvterm, whose screen before and after
// tells the cells that changed. Full-screen changes have their ratio, one-cell changes
// the bytes beyond the cell's own; medians of several sessions. The E-Z box
// opens in frames that are each shown: a second figure for it counts the
// cells each frame changed, read back frame by frame. TERM_BYTES_STREAM
// names a directory to which each session's whole output is written (its
// type, session and run in the name), with the offsets where each step
// ends, for replaying the screens without the program.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <vterm.h>

namespace {

constexpr int ROWS = 25, COLS = 80;
// xterm's entry has bce, ech and rep; screen's and tmux's none of them;
// the linux console's bce and ech.
const char *const TYPES[] = {"xterm-256color", "screen", "tmux-256color", "linux"};

long now_ms() {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count());
}

struct Cell {
    uint32_t ch;
    VTermScreenCellAttrs attrs;
    VTermColor fg, bg;
};

bool same(const Cell &a, const Cell &b) {
    return a.ch == b.ch && std::memcmp(&a.attrs, &b.attrs, sizeof a.attrs) == 0 &&
           vterm_color_is_equal(&a.fg, &b.fg) && vterm_color_is_equal(&a.bg, &b.bg);
}

int utf8_len(uint32_t ch) {
    return ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
}

struct Session {
    int master = -1;
    pid_t pid = -1;
    VTerm *vt = nullptr;
    VTermScreen *screen = nullptr;
    std::string name; // for TERM_BYTES_STREAM
    std::string all;  // everything read, with the step ends
    std::string steps;

    Session(const std::string &board, const std::string &term, const std::vector<std::string> &args,
            const char *session_name)
        : name(term + "-" + session_name) {
        vt = vterm_new(ROWS, COLS);
        vterm_set_utf8(vt, 1);
        screen = vterm_obtain_screen(vt);
        vterm_screen_enable_altscreen(screen, 1);
        vterm_screen_reset(screen, 1);
        winsize ws{};
        ws.ws_row = ROWS;
        ws.ws_col = COLS;
        pid = forkpty(&master, nullptr, nullptr, &ws);
        if (pid == 0) {
            if (chdir(board.c_str()) != 0) _exit(127);
            const std::string path = "PATH=" + board + "/GT:/usr/bin:/bin";
            const std::string gt = "GTPATH=" + board + "/GT/";
            const std::string drive = "RUSHPOLL_DRIVE_C=" + board;
            const std::string type = "TERM=" + term;
            const char *env[] = {path.c_str(),   gt.c_str(),  drive.c_str(),   type.c_str(),
                                 "LANG=C.UTF-8", "HOME=/tmp", "SHELL=/bin/sh", nullptr};
            std::vector<char *> argv;
            argv.push_back(const_cast<char *>(RP_BINARY));
            for (const std::string &a : args)
                argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            execve(RP_BINARY, argv.data(), const_cast<char **>(env));
            _exit(127);
        }
    }
    ~Session() {
        if (const char *dir = std::getenv("TERM_BYTES_STREAM"); dir && *dir) {
            static int made = 0;
            const std::string base = std::string(dir) + "/" + name + "-" + std::to_string(++made);
            if (FILE *f = std::fopen((base + ".out").c_str(), "wb")) {
                std::fwrite(all.data(), 1, all.size(), f);
                std::fclose(f);
            }
            if (FILE *f = std::fopen((base + ".steps").c_str(), "w")) {
                std::fputs(steps.c_str(), f);
                std::fclose(f);
            }
        }
        close(master);
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        vterm_free(vt);
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    std::vector<Cell> cells() const {
        std::vector<Cell> out(ROWS * COLS);
        for (int r = 0; r < ROWS; ++r)
            for (int c = 0; c < COLS; ++c) {
                VTermScreenCell v{};
                vterm_screen_get_cell(screen, VTermPos{r, c}, &v);
                out[r * COLS + c] = {v.chars[0] ? v.chars[0] : ' ', v.attrs, v.fg, v.bg};
            }
        return out;
    }
    // Output until the terminal has been quiet for `quiet` ms (or `until`
    // has arrived and then quiet), at most `limit` ms.
    std::string read_quiet(int quiet, int limit, const char *until = nullptr) {
        std::string got;
        const long end = now_ms() + limit;
        while (now_ms() < end) {
            pollfd pf{master, POLLIN, 0};
            if (poll(&pf, 1, quiet) <= 0) {
                if (until == nullptr || got.find(until) != std::string::npos) break;
                continue;
            }
            char buf[8192];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
        }
        vterm_input_write(vt, got.data(), got.size());
        all += got;
        mark();
        return got;
    }
    // The end of each read in the stream.
    void mark() { steps += std::to_string(all.size()) + "\n"; }
    // As read_quiet, but each burst of output that a pause of more than
    // `pause` ms ends is a frame of its own: the screen after each frame is
    // kept in `frames`.
    std::string read_frames(int pause, int quiet, int limit,
                            std::vector<std::vector<Cell>> &frames) {
        std::string got;
        size_t fed = 0;
        long last = now_ms();
        const long end = last + limit;
        while (now_ms() < end) {
            pollfd pf{master, POLLIN, 0};
            if (poll(&pf, 1, pause) <= 0) {
                if (fed < got.size()) {
                    vterm_input_write(vt, got.data() + fed, got.size() - fed);
                    all.append(got, fed, std::string::npos);
                    fed = got.size();
                    frames.push_back(cells());
                    mark();
                }
                if (now_ms() - last >= quiet) break;
                continue;
            }
            char buf[8192];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
            last = now_ms();
        }
        if (fed < got.size()) {
            vterm_input_write(vt, got.data() + fed, got.size() - fed);
            all.append(got, fed, std::string::npos);
            frames.push_back(cells());
            mark();
        }
        return got;
    }
    void type(const char *keys) {
        if (write(master, keys, std::strlen(keys)) < 0) std::perror("write");
    }
};

std::string last_out; // the output of the last step (TERM_BYTES_DUMP shows it)

struct Change {
    long sent = 0, cells = 0, utf8 = 0;
};

// Cells that differ between two screens, and their UTF-8 bytes.
void count_changed(const std::vector<Cell> &before, const std::vector<Cell> &after, Change &c) {
    for (size_t i = 0; i < after.size(); ++i)
        if (!same(before[i], after[i])) {
            ++c.cells;
            c.utf8 += utf8_len(after[i].ch);
        }
}

// One screen change: the keys, the output they bring, the cells changed.
Change step(Session &s, const char *keys, int quiet = 250, const char *until = nullptr) {
    const std::vector<Cell> before = s.cells();
    if (keys) s.type(keys);
    const std::string out = s.read_quiet(quiet, 8000, until);
    last_out = out;
    Change c;
    c.sent = static_cast<long>(out.size());
    count_changed(before, s.cells(), c);
    return c;
}

// A change shown in several frames (an animation): as step() against the
// first and last screens in `whole`, and in `each` against the cells each
// frame changed, summed over the frames.
void animated_step(Session &s, const char *keys, int quiet, Change &whole, Change &each) {
    const std::vector<Cell> before = s.cells();
    s.type(keys);
    std::vector<std::vector<Cell>> frames;
    const std::string out = s.read_frames(20, quiet, 8000, frames);
    last_out = out;
    whole = each = Change{};
    whole.sent = each.sent = static_cast<long>(out.size());
    count_changed(before, s.cells(), whole);
    const std::vector<Cell> *prev = &before;
    for (const std::vector<Cell> &f : frames) {
        count_changed(*prev, f, each);
        prev = &f;
    }
}

std::map<std::string, std::vector<Change>> results;
std::vector<std::string> order;
std::string term; // the type being measured

void keep(const std::string &step_name, const Change &c) {
    if (const char *d = std::getenv("TERM_BYTES_DUMP"); d && step_name == d)
        std::fwrite(last_out.data(), 1, last_out.size(), stderr);
    const std::string name = term + ": " + step_name;
    if (!results.count(name)) order.push_back(name);
    results[name].push_back(c);
}

bool is(const std::string &name, const char *step_name) {
    return name.size() > std::strlen(step_name) + 2 &&
           name.compare(name.size() - std::strlen(step_name), std::string::npos, step_name) == 0 &&
           name.compare(name.size() - std::strlen(step_name) - 2, 2, ": ") == 0;
}

void editor_session(const std::string &board) {
    Session s(board, term, {}, "editor");
    keep("first frame", step(s, nullptr, 300, "Current Config"));
    keep("Down", step(s, "\033[B"));
    keep("Tab", step(s, "\t"));
    keep("PgDn", step(s, "\033[6~"));
    keep("typed character", step(s, "7"));
    keep("F1 help open", step(s, "\033OP", 400));
    keep("F1 help next page", step(s, "x", 400));
    keep("F1 help close", step(s, "x", 400));
    keep("F2 settings form", step(s, "\033OQ", 400));
    keep("F2 back (Esc)", step(s, "\033", 400));
    step(s, "\033[5~");
    step(s, "\r"); // 123/456 tagged
    keep("Esc question", step(s, "\033", 400));
    s.type("n");
    s.read_quiet(300, 3000);
}

// E-Z configuration without a routing file: the box that says so, opened
// with its animation, and closed.
void ez_box_session(const std::string &board) {
    std::filesystem::remove(board + "/GT/ROUTING.BBS");
    Session s(board, term, {}, "ez");
    s.read_quiet(300, 8000, "Current Config");
    Change whole, each;
    animated_step(s, "\033c", 600, whole, each);
    keep("E-Z box open", whole);
    // Its four frames are each shown: the cells each one changed.
    keep("E-Z box open, cells of each frame", each);
    keep("E-Z box close", step(s, "x", 400));
    s.type("\033x");
    s.read_quiet(300, 3000);
}

void countdown_session(const std::string &board) {
    Session s(board, term, {"123/456", "200/010"}, "countdown");
    s.read_quiet(300, 15000, "Seconds");
    keep("count-down tick", step(s, nullptr, 400));
    keep("count-down tick", step(s, nullptr, 400));
    s.type("q");
    s.read_quiet(300, 3000);
}

template <class F> double median(const std::vector<Change> &v, F f) {
    std::vector<double> x;
    for (const Change &c : v)
        x.push_back(f(c));
    std::sort(x.begin(), x.end());
    return x.empty() ? 0 : x[x.size() / 2];
}

} // namespace

int main() {
    char tmpl[] = "/tmp/rushpoll-bytes-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string board = std::string(tmpl) + "/board";
    const int runs = std::getenv("TERM_BYTES_DUMP")   ? 1
                     : std::getenv("TERM_BYTES_RUNS") ? std::atoi(std::getenv("TERM_BYTES_RUNS"))
                                                      : 5;
    std::vector<std::string> types(std::begin(TYPES), std::end(TYPES));
    if (const char *t = std::getenv("TERM_BYTES_TERM"); t && *t) types = {t};
    for (const std::string &type : types) {
        term = type;
        for (int i = 0; i < runs; ++i) {
            // A fresh board each time: the editor saves what was typed.
            if (std::system(("sh " RP_SOURCE_DIR "/demo/make-board.sh " + board).c_str()) != 0)
                return 1;
            editor_session(board);
            countdown_session(board);
            ez_box_session(board);
        }
    }
    std::filesystem::remove_all(tmpl);
    // Full-screen changes: at most 1.3 times; one-cell changes: at most 12
    // bytes beyond the cell's own.
    int failed = 0;
    for (const std::string &name : order) {
        const std::vector<Change> &v = results[name];
        const double sent = median(v, [](const Change &c) { return double(c.sent); });
        const double cells = median(v, [](const Change &c) { return double(c.cells); });
        const double utf8 = median(v, [](const Change &c) { return double(c.utf8); });
        const bool one_cell = is(name, "typed character") || is(name, "count-down tick");
        const bool full = !is(name, "Down") && !is(name, "Tab") && !is(name, "PgDn") &&
                          !is(name, "F1 help next page") && !one_cell;
        if (one_cell) {
            const double extra = median(v, [](const Change &c) { return double(c.sent - c.utf8); });
            std::printf("term bytes %s: %.0f bytes beyond the changed cells' (goal <= 12; %.0f "
                        "bytes sent for %.0f cells of %.0f UTF-8 bytes)\n",
                        name.c_str(), extra, sent, cells, utf8);
            if (extra > 12) ++failed;
        } else {
            const double ratio = median(
                v, [](const Change &c) { return c.utf8 ? double(c.sent) / double(c.utf8) : 0.0; });
            std::printf("term bytes %s: %.2f x the UTF-8 bytes of the changed cells (goal %s; "
                        "%.0f bytes sent for %.0f cells of %.0f UTF-8 bytes)\n",
                        name.c_str(), ratio, full ? "<= 1.3" : "none, a partial change", sent,
                        cells, utf8);
            if (full && ratio > 1.3) ++failed;
        }
    }
    // A missed goal shows in its line; the other benchmarks still run.
    if (failed) std::printf("term bytes: %d figure(s) beyond the goal\n", failed);
    return 0;
}
