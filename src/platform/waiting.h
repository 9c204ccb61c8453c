#pragma once

#include "host_api/host.h"

namespace cellpaint {

// Waits on the host until its clock reaches `until` or `stop()` holds. `stop` is asked first
// and after every wait, so it also sees the moment the time is up.
template <class Stop> void wait_until(Host& host, double until, Stop stop) {
    while (!stop() && host.now() < until)
        host.wait_for_input(until);
}

inline void wait_until(Host& host, double until) {
    wait_until(host, until, [] { return false; });
}

} // namespace cellpaint
