// The stop request: SIGTERM and SIGINT handlers installed without
// SA_RESTART, so that a blocking fcntl lock wait returns EINTR.
#include "platform/stop_request.h"

#include <signal.h>
#include <sys/time.h>

#include <atomic>

namespace tarvokit {

namespace {

std::atomic<int> waits_under_way{0};
volatile sig_atomic_t stop_signal = 0;
bool installed = false;

// Re-delivers an interruption every 20 ms while a wait is under way.
void arm_repeat(bool on) {
    itimerval t{};
    if (on) t.it_interval.tv_usec = t.it_value.tv_usec = 20000;
    setitimer(ITIMER_REAL, &t, nullptr);
}

extern "C" void on_stop(int signal_number) {
    stop_signal = signal_number;
    if (waits_under_way.load() == 0) {
        ::signal(signal_number, SIG_DFL);
        ::raise(signal_number);
        return;
    }
    arm_repeat(true);
}

// Only interrupts the wait's system call.
extern "C" void on_repeat(int) {}

void handle(int signal_number, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(signal_number, &action, nullptr);
}

}  // namespace

void os_install_stop_handlers() {
    if (installed) return;
    installed = true;
    handle(SIGALRM, on_repeat);
    handle(SIGTERM, on_stop);
    handle(SIGINT, on_stop);
}

int os_stop_signal() { return stop_signal; }

StopAwareWait::StopAwareWait() { ++waits_under_way; }

StopAwareWait::~StopAwareWait() {
    if (--waits_under_way == 0 && stop_signal != 0) arm_repeat(false);
}

}  // namespace tarvokit
