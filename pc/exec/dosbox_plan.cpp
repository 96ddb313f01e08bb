#include "pc/exec/dosbox_plan.h"

#include "pc/dos/dos_names.h"
#include "pc/exec/dosbox_helper.h"
#include "pc/exec/dosbox_text.h"
#include "pc/machine/host_dirs.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>

namespace {

const char *const BATCH = "RUSHPOLL.BAT";
const char *const NO_CONF = "DOSBOX.CNF";
const char *const HELPER = "RUSHRUN.COM";
const char *const HELPER_ARGS = "RUSHRUN.ARG";
// Room the helper leaves for its argument file.
const size_t ARGS_ROOM = 4000;

struct DosDrive {
    char letter;
    std::string root; // canonical host directory
};

struct DosView {
    std::vector<DosDrive> drives;

    bool mounted(char letter) const {
        return std::any_of(drives.begin(), drives.end(),
                           [&](const DosDrive &d) { return d.letter == letter; });
    }
    void mount(char letter, const std::string &root) {
        if (letter < 'A' || letter > 'Y' || mounted(letter)) return;
        drives.push_back({letter, host_canonical(root)});
    }
    // The DOS path of host directory `host` (absolute) that DOS takes as it
    // is, the shortest where several drives hold it; "" when none does.
    std::string dos_path(const std::string &host) const {
        const std::string path = host_canonical(host);
        std::string best;
        for (const DosDrive &d : drives) {
            if (!host_dir_holds(d.root, path)) continue;
            const std::string rest = d.root == "/" ? path.substr(1) : path.substr(d.root.size());
            std::string out = std::string(1, d.letter) + ":\\";
            for (char c : rest)
                if (c != '/' || out.back() != '\\') out += c == '/' ? '\\' : c;
            if (out.size() > 3 && out.back() == '\\') out.pop_back();
            if (dos_path_takes(out, true) && (best.empty() || out.size() < best.size()))
                best = dos_upper(out);
        }
        return best;
    }
    // A letter of its own for `dir` when DOS cannot reach it yet: ""
    // when every letter is taken.
    std::string reach(const std::string &dir) {
        std::string p = dos_path(dir);
        if (!p.empty()) return p;
        for (char l = 'Y'; l >= 'D'; --l)
            if (!mounted(l)) {
                mount(l, dir);
                return std::string(1, l) + ":\\";
            }
        return {};
    }
};

DosboxPlan refused(DosboxPlan p, const std::string &why, int err) {
    p.why = why;
    p.err = err;
    return p;
}

// GTPATH as DOS can spell it, whichever form it was given in: a directory
// DOS cannot spell where it is gets a letter of its own. False when no
// letter is left for it.
bool dos_gtpath_of(const DosboxSetting &s, DosView &view, std::string *out) {
    const std::string &gtpath = s.gtpath;
    std::string as_given = gtpath;
    std::replace(as_given.begin(), as_given.end(), '/', '\\');
    if (as_given.size() > 3 && as_given.back() == '\\') as_given.pop_back();
    if (dosbox_drive_letter(gtpath) && dos_path_takes(as_given, true)) {
        *out = gtpath;
        std::replace(out->begin(), out->end(), '/', '\\');
    } else if (!gtpath.empty()) {
        *out = view.reach(s.gt_host);
        if (out->empty()) return false;
        if ((gtpath.back() == '/' || gtpath.back() == '\\') && out->back() != '\\') *out += '\\';
    }
    return true;
}

// The DOS environment goes to the helper as it is: no batch file reads it,
// so "%", blanks and redirection characters arrive untouched. `used`: the
// room the argument file's other parts take.
std::vector<std::string> dos_environment(const DosboxSetting &s, const std::string &dos_gtpath,
                                         size_t used, DosboxPlan *p) {
    std::vector<std::string> env;
    auto set_var = [&](const std::string &name, const std::string &value) {
        if (value.empty()) return;
        const std::string kv = dos_upper(name) + "=" + value;
        std::string why;
        if (std::any_of(value.begin(), value.end(),
                        [](unsigned char c) { return c < ' ' || c == 127; }))
            why = "DOS cannot hold its value";
        else if (used + kv.size() + 1 > ARGS_ROOM)
            why = "the DOS environment has no room left for it";
        if (!why.empty()) {
            const std::string line =
                dos_upper(name) + " is left out of the DOS environment: " + why;
            p->log.push_back(line);
            p->left_out.push_back(line);
            return;
        }
        used += kv.size() + 1;
        env.push_back(kv);
        p->log.push_back("SET " + kv);
    };
    set_var("GTPATH", dos_gtpath);
    set_var("PROMPT", s.prompt);
    for (const auto &[name, value] : s.vars)
        if (dos_upper(name) != "GTPATH" && dos_upper(name) != "PROMPT") set_var(name, value);
    return env;
}

} // namespace

int dosbox_drive_letter(const std::string &dos_path) {
    if (dos_path.size() >= 2 && dos_path[1] == ':' &&
        std::isalpha(static_cast<unsigned char>(dos_path[0])))
        return std::toupper(static_cast<unsigned char>(dos_path[0]));
    return 0;
}

DosboxPlan dosbox_plan(const DosboxSetting &s) {
    DosboxPlan p;
    const std::string file = std::filesystem::path(s.host).filename().string();
    DosView view;
    for (const auto &[letter, root] : s.drives)
        view.mount(letter, root);
    char spare = 0;
    for (char l = 'Y'; l >= 'D' && !spare; --l)
        if (!view.mounted(l)) spare = l;
    if (!spare) return refused(p, "no drive letter is free for the exit code", EMFILE);
    // The scratch drive is mounted by DOSBox's command line, not by the batch.
    view.drives.push_back({spare, host_canonical(s.scratch)});

    std::string dos_gtpath;
    if (!dos_gtpath_of(s, view, &dos_gtpath))
        return refused(p, "no drive letter is free for " + s.gtpath, EMFILE);
    const std::string prog_dir = view.reach(std::filesystem::path(s.host).parent_path().string());
    p.dos_cwd = view.reach(s.cwd);
    if (prog_dir.empty() || p.dos_cwd.empty())
        return refused(p, "no drive letter is free for its directory", EMFILE);
    p.program = prog_dir + (prog_dir.back() == '\\' ? "" : "\\") + dos_upper(file);
    if (!dos_path_takes(p.program, false) || !dos_path_takes(p.dos_cwd, false))
        return refused(p, "its DOS path is longer than DOS takes: " + p.program, ENAMETOOLONG);

    // A batch file runs in a command interpreter of DOSBox's own.
    const bool is_batch =
        dos_upper(file).size() > 4 && dos_upper(file).substr(file.size() - 4) == ".BAT";
    std::string args = s.tail;
    if (!args.empty() && args[0] != ' ' && args[0] != '\t') args = " " + args;
    std::string exec_program = p.program, exec_tail = args;
    if (is_batch) {
        exec_program = "Z:\\COMMAND.COM";
        exec_tail = " /C " + p.program + args;
        if (exec_tail.size() > 126)
            return refused(p, "its command tail cannot be given to DOS: " + s.tail, EINVAL);
    }
    const std::vector<std::string> env = dos_environment(
        s, dos_gtpath,
        p.dos_cwd.size() + exec_program.size() + p.program.size() + exec_tail.size() + 6, &p);

    std::string bat = "@ECHO OFF\r\nZ:\r\n";
    for (const DosDrive &d : view.drives) {
        if (d.letter == spare) continue;
        if (!dosbox_shell_safe(d.root, true))
            return refused(p, "DOSBox cannot mount " + d.root, EINVAL);
        bat += std::string("MOUNT -u ") + d.letter + "\r\n";
        bat += std::string("MOUNT ") + d.letter + " \"" + batch_quoted(d.root) + "\"\r\n";
    }
    // The screen then holds only what the program shows.
    bat += std::string("CLS\r\n") + spare + ":\r\n" + HELPER + "\r\n";
    p.log.push_back(bat);
    p.log.push_back("start " + exec_program + exec_tail + " in " + p.dos_cwd);

    std::string conf_path = s.conf;
    if (conf_path.empty()) {
        conf_path = s.scratch + "/" + NO_CONF;
        p.files.emplace_back(NO_CONF, "");
    }
    p.files.emplace_back(BATCH, bat);
    p.files.emplace_back(
        HELPER, std::string(reinterpret_cast<const char *>(DOSBOX_HELPER), DOSBOX_HELPER_SIZE));
    p.files.emplace_back(
        HELPER_ARGS,
        dosbox_helper_args(p.dos_cwd, exec_program, is_batch ? p.program : "", exec_tail, env));
    p.argv = {s.dosbox,
              "-conf",
              conf_path,
              "-c",
              std::string("MOUNT -u ") + spare,
              "-c",
              std::string("MOUNT ") + spare + " \"" + s.scratch + "\"",
              "-c",
              std::string("CALL ") + spare + ":\\" + BATCH,
              "-c",
              "EXIT"};
    return p;
}
