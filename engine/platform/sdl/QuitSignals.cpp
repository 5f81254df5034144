#include "engine/platform/sdl/QuitSignals.h"

#include <csignal>
#include <initializer_list>
#include <signal.h>

namespace jm {
namespace {

volatile std::sig_atomic_t pendingSignal = 0;

extern "C" void OnQuitSignal(int number) {
    if (pendingSignal == number) {
        // Asked twice: the loop is not getting to it. Die of the signal as if we had no handler.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(number, &fallback, nullptr);
        ::raise(number);
        return;
    }
    pendingSignal = number;
}

} // namespace

void InstallQuitSignals() {
    pendingSignal = 0;
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(number, &action, nullptr);
}

bool QuitSignalPending() {
    return pendingSignal != 0;
}

int QuitSignalNumber() {
    return pendingSignal;
}

} // namespace jm
