// Find-first and find-next over DOS wildcards on 8.3 names.
#include "pc/dos/dos.h"
#include "pc/dos/dos_names.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <string_view>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <utility>

namespace {

using Fcb = std::array<char, 11>; // 8 + 3, blank-padded, upper case

// Pattern part into `width` places: "*" fills the rest with "?"; a longer
// part is cut as DOS cuts it.
void put_pattern_part(const std::string &part, char *out, size_t width) {
    size_t k = 0;
    for (char c : part) {
        if (k == width) break;
        if (c == '*') {
            while (k < width)
                out[k++] = '?';
            break;
        }
        out[k++] = dos_upper(c);
    }
}

bool pattern_fcb(const std::string &pattern, Fcb *out) {
    out->fill(' ');
    size_t dot = pattern.find('.');
    std::string base = pattern.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : pattern.substr(dot + 1);
    if (ext.find('.') != std::string::npos) return false;
    put_pattern_part(base, out->data(), 8);
    put_pattern_part(ext, out->data() + 8, 3);
    return true;
}

bool name_fcb(std::string_view name, Fcb *out) {
    out->fill(' ');
    if (!dos_83_name(name)) return false;
    const size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
    for (size_t k = 0; k < base.size(); ++k)
        (*out)[k] = dos_upper(base[k]);
    for (size_t k = 0; k < ext.size(); ++k)
        (*out)[8 + k] = dos_upper(ext[k]);
    return true;
}

// Fills the found name and size from the first remaining match that is
// still an ordinary file.
int report_next(ffblk *blk) {
    while (!blk->rest_.empty()) {
        std::string name = std::move(blk->rest_.back());
        blk->rest_.pop_back();
        struct stat st;
        if (stat(dos_join_(blk->dir_, name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            blk->ff_name = name;
            blk->ff_fsize = static_cast<long>(st.st_size);
            return 0;
        }
    }
    errno = ENOENT;
    return -1;
}

// Counted where a read-ahead reads, too.
std::atomic<long> g_dir_reads = 0;
// The room a read ahead reads into; 0: AHEAD_ROOM.
size_t g_ahead_room = 0;

// An 8.3 name as two words for comparing: the eight places of the name,
// then the three of the extension.
struct PACKED {
    uint64_t a = 0, b = 0;
};

PACKED pack(const Fcb &f) {
    PACKED p;
    std::memcpy(&p.a, f.data(), 8);
    std::memcpy(&p.b, f.data() + 8, 3);
    return p;
}

// The places of a pattern that must be equal: all bits but where it has "?".
PACKED literal_places(const Fcb &f) {
    Fcb m;
    for (size_t k = 0; k < f.size(); ++k)
        m[k] = f[k] == '?' ? '\0' : '\xFF';
    return pack(m);
}

} // namespace

struct DOS_LISTING {
    struct NAME {
        PACKED fcb;
        char name[13]; // as found on the host: an 8.3 name is at most 12
        unsigned char type;
    };
    std::string dir, host; // as asked, and the host directory read
    bool read = false;
    int status = -1;
    // The directory as it was read, and whether the names can be trusted
    // while it stays so.
    struct stat seen {};
    bool settled = false;
    std::vector<NAME> names;
    // The names by the places one pattern shape looks at (a page of bags
    // asks with one shape), hashed at the first question of that shape:
    // heads[h] is the first name of slot h plus one (0: none), next[i] the
    // one after name i in its slot.
    PACKED keyed_on;
    bool keyed = false;
    std::vector<uint32_t> heads, next;
    // A read begun ahead of the first question (dos_list_ahead) on a
    // thread of its own: nothing above is looked at before it is done, and
    // the listing waits for the thread when it goes.
    struct AHEAD {
        pthread_t thread{};
        bool started = false, waited = false;
        // Who reads: nobody yet, the thread (then done), or the question
        // that came before the thread could begin.
        enum : int { waiting, reading, done, taken };
        std::atomic<int> state = waiting;
        // The entries as read go into `buffer` up to `filled`; whoever holds
        // `busy` turns those after `taken_to` into names: the question, if it
        // comes (`asked`) while the thread reads, else the thread after its
        // read (or when the buffer is full), so that the read goes on
        // undelayed.
        std::unique_ptr<char[]> buffer;
        size_t size = 0;
        std::atomic<size_t> filled = 0;
        size_t taken_to = 0;
        std::atomic<bool> busy = false, asked = false;
    } ahead;
    DOS_LISTING() = default;
    DOS_LISTING(const DOS_LISTING &) = delete;
    DOS_LISTING &operator=(const DOS_LISTING &) = delete;
    ~DOS_LISTING() {
        if (ahead.started) pthread_join(ahead.thread, nullptr);
    }
};

namespace {

// A change to a directory gives it a new change time, but only to the
// precision of the file system's clock (two seconds on some): a listing read
// within that much of the last change may have missed a later one of the
// same tick, and is read again next time.
constexpr long SETTLE_NS = 3'000'000'000L;

long long ns(const timespec &t) {
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

// The directory as it was read: same inode, size, links and times.
bool unchanged(const DOS_LISTING &l) {
    struct stat st;
    if (stat(l.host.c_str(), &st) != 0) return false;
    const struct stat &o = l.seen;
    return st.st_dev == o.st_dev && st.st_ino == o.st_ino && st.st_mode == o.st_mode &&
           st.st_nlink == o.st_nlink && st.st_size == o.st_size &&
           ns(st.st_mtim) == ns(o.st_mtim) && ns(st.st_ctim) == ns(o.st_ctim);
}

// name_fcb's answer for a host name, packed: false when it is no 8.3 name.
bool pack_host_name(const char *name, PACKED *out, size_t *len) {
    const std::string_view n(name);
    Fcb f;
    if (!name_fcb(n, &f)) return false;
    *out = pack(f);
    *len = n.size();
    return true;
}

// A directory opened for reading its entries.
struct DIR_FD {
    int fd = -1;
    explicit DIR_FD(const std::string &path)
        : fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~DIR_FD() {
        if (fd >= 0) close(fd);
    }
    DIR_FD(const DIR_FD &) = delete;
    DIR_FD &operator=(const DIR_FD &) = delete;
};

// Large enough for a busy outbound's entries in a call or two (readdir's
// own buffer takes three for 2000).
constexpr size_t ENTRY_BUFFER = 64 * 1024;

// A directory this large (some 700 short names on ext4 or tmpfs) takes
// longer to read than a thread takes to start.
constexpr off_t AHEAD_SIZE = 16 * 1024;
constexpr long long SPIN_NS = 5'000'000;

// The listing emptied for a read of `host`, and the directory as it is
// before its names are read.
void begin_read(DOS_LISTING &l, const std::string &dir, const std::string &host) {
    l.dir = dir;
    l.host = host;
    l.read = true;
    l.names.clear();
    l.heads.clear();
    l.next.clear();
    l.keyed = false;
    // Looked at before the names are read, so that a change meanwhile
    // shows as a newer time.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    l.settled = stat(host.c_str(), &l.seen) == 0 && S_ISDIR(l.seen.st_mode) &&
                ns(l.seen.st_ctim) < ns(now) - SETTLE_NS;
    l.status = -1;
}

// The 8.3 names among the entries in buffer[from, to), as getdents64 left
// them.
void take_names(DOS_LISTING &l, const char *buffer, size_t from, size_t to) {
    // Nothing to take leaves the names alone: a question that comes before
    // the thread's first read must not touch them.
    if (from == to) return;
    // An entry takes at least 24 bytes.
    l.names.reserve(l.names.size() + (to - from) / 24);
    for (size_t at = from; at < to;) {
        const auto *e = reinterpret_cast<const dirent64 *>(buffer + at);
        at += e->d_reclen;
        PACKED fcb;
        size_t len = 0;
        if (!pack_host_name(e->d_name, &fcb, &len)) continue;
        DOS_LISTING::NAME &n = l.names.emplace_back();
        n.fcb = fcb;
        std::memcpy(n.name, e->d_name, len + 1);
        n.type = e->d_type;
    }
}

// The next entries of `fd` into buffer[0, room): their bytes, 0 at the end.
// A read that fails part way leaves what readdir would have: the names so
// far.
ssize_t next_entries(int fd, char *buffer, size_t room) {
    for (;;) {
        const ssize_t got = getdents64(fd, buffer, room);
        if (got < 0 && errno == EINTR) continue;
        return got < 0 ? 0 : got;
    }
}

void read_names(DOS_LISTING &l, const std::string &dir, const std::string &host) {
    begin_read(l, dir, host);
    const DIR_FD d(host);
    if (d.fd < 0) return;
    ++g_dir_reads;
    const auto buffer = std::make_unique_for_overwrite<char[]>(ENTRY_BUFFER);
    while (const ssize_t got = next_entries(d.fd, buffer.get(), ENTRY_BUFFER))
        take_names(l, buffer.get(), 0, static_cast<size_t>(got));
    l.status = 0;
}

// What find-first's look at a match would say: an ordinary file, or a link
// to one.
bool ordinary(const DOS_LISTING &l, const DOS_LISTING::NAME &n) {
    if (n.type == DT_REG) return true;
    if (n.type != DT_LNK && n.type != DT_UNKNOWN) return false;
    struct stat st;
    return stat(dos_join_(l.host, n.name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

size_t slot_of(uint64_t a, uint64_t b, size_t mask) {
    uint64_t h = (a ^ (b * 0x9E3779B97F4A7C15ULL)) * 0xFF51AFD7ED558CCDULL;
    return static_cast<size_t>(h ^ (h >> 29)) & mask;
}

void key_names(DOS_LISTING &l, const PACKED &places) {
    size_t slots = 64;
    while (slots < 2 * l.names.size())
        slots *= 2;
    l.heads.assign(slots, 0);
    l.next.resize(l.names.size());
    for (size_t i = 0; i < l.names.size(); ++i) {
        const PACKED &f = l.names[i].fcb;
        uint32_t &head = l.heads[slot_of(f.a & places.a, f.b & places.b, slots - 1)];
        l.next[i] = head;
        head = static_cast<uint32_t>(i + 1);
    }
    l.keyed_on = places;
    l.keyed = true;
}

// Turns what has been read ahead into names, if nobody else is doing so:
// true when it did.
bool take_read(DOS_LISTING &l) {
    DOS_LISTING::AHEAD &a = l.ahead;
    if (a.busy.exchange(true, std::memory_order_acquire)) return false;
    const size_t filled = a.filled.load(std::memory_order_acquire);
    take_names(l, a.buffer.get(), a.taken_to, filled);
    a.taken_to = filled;
    a.busy.store(false, std::memory_order_release);
    return true;
}

// Less room than this left in the buffer: its entries are taken and it is
// filled from the start again.
constexpr size_t LEAST_ROOM = 4096;
// Read a little at a time, so that the names read can be taken while the
// rest is read.
constexpr size_t AHEAD_STEP = 16384;
// Room for some 3000 short names at once, below the size that malloc maps
// on its own.
constexpr size_t AHEAD_ROOM = 96 * 1024;

void *read_ahead(void *p) {
    DOS_LISTING &l = *static_cast<DOS_LISTING *>(p);
    DOS_LISTING::AHEAD &a = l.ahead;
    int waiting = DOS_LISTING::AHEAD::waiting;
    if (!a.state.compare_exchange_strong(waiting, DOS_LISTING::AHEAD::reading)) return nullptr;
    begin_read(l, l.dir, l.host);
    if (const DIR_FD d(l.host); d.fd >= 0) {
        ++g_dir_reads;
        size_t filled = 0;
        while (const ssize_t got = next_entries(d.fd, a.buffer.get() + filled,
                                                std::min(a.size - filled, AHEAD_STEP))) {
            filled += static_cast<size_t>(got);
            a.filled.store(filled, std::memory_order_release);
            if (a.size - filled >= LEAST_ROOM) continue;
            while (a.busy.exchange(true, std::memory_order_acquire)) {
            }
            take_names(l, a.buffer.get(), a.taken_to, filled);
            a.taken_to = filled = 0;
            a.filled.store(0, std::memory_order_relaxed);
            a.busy.store(false, std::memory_order_release);
        }
        // Nobody has asked yet: the names are taken here, after the read,
        // which is what a question that comes during it waits for.
        if (!a.asked.load(std::memory_order_relaxed)) take_read(l);
        l.status = 0;
    }
    a.state.store(DOS_LISTING::AHEAD::done, std::memory_order_release);
    a.state.notify_one();
    return nullptr;
}

// True once, when a read ahead has just been waited for. A thread that has
// not begun by then (no processor was free for it) is not waited for: the
// question reads as it would have without it.
bool wait_ahead(DOS_LISTING &l) {
    DOS_LISTING::AHEAD &a = l.ahead;
    if (!a.started || a.waited) return false;
    a.waited = true;
    int waiting = DOS_LISTING::AHEAD::waiting;
    if (a.state.compare_exchange_strong(waiting, DOS_LISTING::AHEAD::taken)) {
        a.buffer.reset();
        return false;
    }
    // The names read so far are taken here while the rest is read. Waited
    // for by looking, a few milliseconds at most (a sleeping thread wakes a
    // millisecond late on some machines), then by sleeping. No PAUSE in the
    // loop: a hypervisor takes a pausing loop for one waiting on a lock and
    // gives its processor to someone else for a while.
    a.asked.store(true, std::memory_order_relaxed);
    timespec from{}, now{};
    clock_gettime(CLOCK_MONOTONIC, &from);
    for (int k = 0;; ++k) {
        // Once done, the thread no longer takes: the last names are ours.
        const int state = a.state.load(std::memory_order_acquire);
        if (take_read(l) && state == DOS_LISTING::AHEAD::done) break;
        if (k % 64 == 0) {
            clock_gettime(CLOCK_MONOTONIC, &now);
            if (ns(now) - ns(from) > SPIN_NS) {
                a.state.wait(state, std::memory_order_acquire);
                continue;
            }
        }
    }
    a.buffer.reset();
    return true;
}

} // namespace

void DosListingFree::operator()(DOS_LISTING *l) const {
    delete l;
}

DosListing dos_listing() {
    return DosListing(new DOS_LISTING);
}

void dos_list_ahead(DOS_LISTING *l, const std::string &dir) {
    DOS_LISTING::AHEAD &a = l->ahead;
    if (a.started) return;
    const std::string host = dir.empty() ? "." : dos_host_path(dir);
    struct stat st;
    if (stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_size < AHEAD_SIZE) return;
    // On another processor than this one, or not at all: a new thread left
    // beside the one that made it waits for it to block.
    cpu_set_t cpus;
    const int here = sched_getcpu();
    if (here < 0 || sched_getaffinity(0, sizeof cpus, &cpus) != 0 || !CPU_ISSET(here, &cpus) ||
        CPU_COUNT(&cpus) < 2)
        return;
    CPU_CLR(here, &cpus);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 64 * 1024);
    pthread_attr_setaffinity_np(&attr, sizeof cpus, &cpus);
    // Set and allocated here, so that the thread needs no memory of its
    // own: it reads the directory named here.
    l->dir = dir;
    l->host = host;
    // Small enough to come from the heap and go back to it, so that neither
    // takes a system call; a larger directory fills it more than once.
    a.size = g_ahead_room ? g_ahead_room : AHEAD_ROOM;
    a.buffer = std::make_unique_for_overwrite<char[]>(a.size);
    // Room for the names a directory of this size holds (at most 16 bytes a
    // name on the file systems it is meant for), within reason.
    l->names.reserve(std::min<size_t>(static_cast<size_t>(st.st_size) / 16, 1 << 16));
    // The thread takes no signal: the program's handlers run where they
    // always have.
    sigset_t all;
    sigfillset(&all);
    pthread_attr_setsigmask_np(&attr, &all);
    a.started = pthread_create(&a.thread, &attr, read_ahead, l) == 0;
    pthread_attr_destroy(&attr);
    // No thread to be had: the first question reads as it always has.
    if (!a.started) a.buffer.reset();
}

int dos_list(DOS_LISTING *l, const std::string &dir) {
    // Found while a read ahead may still go on. That read, of this first
    // question, is as good as one now while the directory stays as it was
    // when that read began.
    const std::string host = dir.empty() ? "." : dos_host_path(dir);
    const bool ahead = wait_ahead(*l);
    if (l->read && (l->settled || ahead) && dir == l->dir && host == l->host && unchanged(*l))
        return l->status;
    read_names(*l, dir, host);
    return l->status;
}

bool dos_list_has(DOS_LISTING *l, const std::string &pattern) {
    wait_ahead(*l);
    Fcb p;
    if (!pattern_fcb(pattern, &p)) return false;
    const PACKED places = literal_places(p);
    if (!l->keyed || l->keyed_on.a != places.a || l->keyed_on.b != places.b) key_names(*l, places);
    const PACKED want = pack(p);
    const uint64_t a = want.a & places.a, b = want.b & places.b;
    for (uint32_t i = l->heads[slot_of(a, b, l->heads.size() - 1)]; i != 0; i = l->next[i - 1]) {
        const DOS_LISTING::NAME &n = l->names[i - 1];
        if ((n.fcb.a & places.a) == a && (n.fcb.b & places.b) == b && ordinary(*l, n)) return true;
    }
    return false;
}

long dos_dir_reads_() {
    return g_dir_reads;
}

void dos_ahead_room_(size_t bytes) {
    g_ahead_room = bytes == 0 ? 0 : std::max(bytes, 2 * LEAST_ROOM);
}

bool dos_wildcard_match(const std::string &pattern, const std::string &name) {
    Fcb p, n;
    if (!pattern_fcb(pattern, &p) || !name_fcb(name, &n)) return false;
    for (size_t k = 0; k < p.size(); ++k)
        if (p[k] != '?' && p[k] != n[k]) return false;
    return true;
}

int dos_findfirst(const std::string &pattern, ffblk *blk) {
    blk->ff_name.clear();
    blk->ff_fsize = 0;
    blk->rest_.clear();
    size_t cut = pattern.find_last_of("\\/");
    if (cut == std::string::npos && pattern.size() >= 2 && pattern[1] == ':') cut = 1;
    std::string dir_part = cut == std::string::npos ? "" : pattern.substr(0, cut + 1);
    std::string name_part = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
    blk->dir_ = dir_part.empty() ? "." : dos_host_path(dir_part);

    if (DIR *d = opendir(blk->dir_.c_str())) {
        ++g_dir_reads;
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (dos_wildcard_match(name_part, n)) blk->rest_.push_back(n);
        }
        closedir(d);
    }
    // Kept in reverse so that the next match is taken from the back.
    std::sort(blk->rest_.rbegin(), blk->rest_.rend());
    return report_next(blk);
}

int dos_findnext(ffblk *blk) {
    return report_next(blk);
}

void dos_findclose(ffblk *blk) {
    blk->rest_.clear();
}
