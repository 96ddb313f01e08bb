// The machine's one way up to whatever shows it: the terminal face installs
// a host when its screen goes up; with none installed (cron, a BBS event,
// tests) the machine runs without one, no key ever comes and nothing is
// drawn. Tests install hosts of their own (a host that types keys).
#pragma once

struct PcHost {
    // Brings the display up to date.
    void (*sync)();
    // The same at a delay of `delay_ms`: at most once per frame interval.
    void (*sync_at_delay)(long delay_ms);
    // Waits up to timeout_ms (-1: forever) for input and queues the keys it
    // brings; false when none is queued (none can come: at once).
    bool (*wait_key)(int timeout_ms);
    // Someone watches the screen.
    bool (*watched)();
    // A descriptor that becomes readable when the display must be drawn anew
    // (a resize, a return from a stop) during a wait; -1: none. May be null.
    int (*wake_fd)();
};

// `host` must outlive its installation; nullptr takes it out again.
void pc_host_install(const PcHost *host);

// The machine's calls through the host; without one they do nothing, and
// pc_host_wait_key and pc_host_watched answer false.
void pc_host_sync();
void pc_host_sync_at_delay(long delay_ms);
bool pc_host_wait_key(int timeout_ms);
bool pc_host_watched();

// The host's wake descriptor now, or -1. A wait of the clock polls it and
// brings the display up to date (pc_host_sync, which takes what woke it)
// at once, then waits on to its end.
int pc_host_wake_fd();

// Checks run at every wait of the clock (before it and whenever a signal or
// a wake cuts it short); a check may end the program. Each is registered
// once, in the order given.
void pc_wait_check_add(void (*check)());
void pc_wait_checks_run();
