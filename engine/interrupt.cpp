/*
 * Turns SIGINT, SIGTERM and SIGHUP into one flag while any InterruptWatch lives, and later ends
 * the process by the signal caught.
 */
#include "engine/interrupt.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "platform/core/log.h"

namespace aqx {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t g_signal = 0;
std::atomic<int> g_watches{0};
struct sigaction g_previous[3];

void Catch(int signal) {
    g_signal = signal;
}

}  // namespace

InterruptWatch::InterruptWatch() {
    // Watches nest: only the first installs the handlers, saving the previous ones, and only the
    // last restores them.
    if (g_watches.fetch_add(1) > 0)
        return;
    struct sigaction action {};
    action.sa_handler = Catch;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i)
        ::sigaction(kSignals[i], &action, &g_previous[i]);
}

InterruptWatch::~InterruptWatch() {
    if (g_watches.fetch_sub(1) > 1)
        return;
    for (int i = 0; i < 3; ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
}

int InterruptSignal() {
    return g_signal;
}

void EndWithInterrupt() {
    int signal = g_signal;
    if (signal == 0)
        return;
    FlushLog();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

}  // namespace aqx
