// A request to stop the process (SIGTERM or SIGINT) that ends a blocking
// lock wait instead of leaving the process waiting for ever.
//
// A host that calls os_install_stop_handlers gets both signals handled:
// while no lock wait is under way the signal ends the process as its
// default action would; during a wait (StopAwareWait in scope) it is
// recorded, the wait fails with -EINTR (see os_lock_range) and the caller
// reports it and ends the program. A short interval timer repeats the
// interruption, so a signal that arrives just before the wait's system call
// still ends it.
#pragma once

namespace tarvokit {

void os_install_stop_handlers();
// The signal that asked the process to stop, 0 when none did.
int os_stop_signal();

// Marks a lock wait as under way for its scope.
class StopAwareWait {
public:
    StopAwareWait();
    ~StopAwareWait();
    StopAwareWait(StopAwareWait const&) = delete;
    StopAwareWait& operator=(StopAwareWait const&) = delete;
};

}  // namespace tarvokit
