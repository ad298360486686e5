#pragma once
// The pace of a thread that serves a serial line: it sleeps while the other
// end answers and works only briefly once woken. A short time slice lets the
// scheduler run it at once on its wake-up instead of after the slice of a
// thread that works longer (clients, sockets, other programs), which would
// keep the line idle meanwhile. Needs no privileges.
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace platform {

// The slice asked for: the shortest the scheduler grants.
constexpr std::uint64_t kLineSliceNs = 100000;

// For the calling thread; false where the kernel has no such setting (the
// thread then keeps the usual slice and works as before).
inline bool TakeShortSlice() {
    struct {
        std::uint32_t size, policy;
        std::uint64_t flags;
        std::int32_t nice;
        std::uint32_t priority;
        std::uint64_t runtime, deadline, period;
    } attributes{};
    attributes.size = sizeof attributes;
    attributes.policy = SCHED_OTHER;
    // The thread's niceness stays as it was.
    attributes.nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    attributes.runtime = kLineSliceNs;
    return ::syscall(SYS_sched_setattr, 0, &attributes, 0) == 0;
}

}  // namespace platform
