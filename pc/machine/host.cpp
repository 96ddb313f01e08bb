// The machine's seam to the host face, and the checks every wait runs.
#include "pc/machine/host.h"

#include <vector>

namespace {

const PcHost *g_host = nullptr;
std::vector<void (*)()> g_checks;

} // namespace

void pc_host_install(const PcHost *host) {
    g_host = host;
}

void pc_host_sync() {
    if (g_host && g_host->sync) g_host->sync();
}

void pc_host_sync_at_delay(long delay_ms) {
    if (g_host && g_host->sync_at_delay) g_host->sync_at_delay(delay_ms);
}

bool pc_host_wait_key(int timeout_ms) {
    return g_host && g_host->wait_key && g_host->wait_key(timeout_ms);
}

bool pc_host_watched() {
    return g_host && g_host->watched && g_host->watched();
}

int pc_host_wake_fd() {
    return g_host && g_host->wake_fd ? g_host->wake_fd() : -1;
}

void pc_wait_check_add(void (*check)()) {
    for (auto c : g_checks)
        if (c == check) return;
    g_checks.push_back(check);
}

void pc_wait_checks_run() {
    // A check may end the program: a copy, so that one registered meanwhile
    // changes nothing under the loop.
    const std::vector<void (*)()> checks = g_checks;
    for (auto c : checks)
        c();
}
