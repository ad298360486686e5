/*
 * Runs a function with stdout and stderr pointed at /dev/null at descriptor level, which also
 * covers output that bypasses stdio.
 */
#include "testsupport/QuietOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace testsupport {

void WithQuietOutput(const std::function<void()>& f) {
    // Text buffered earlier must go out before the switch, or it would be lost.
    std::fflush(stdout);
    std::fflush(stderr);
    const int out = ::dup(1), err = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(null, 1);
    ::dup2(null, 2);
    // Restoring in a destructor also covers an f that throws.
    struct Restore {
        int out, err, null;
        ~Restore() {
            std::fflush(stdout);
            std::fflush(stderr);
            ::dup2(out, 1);
            ::dup2(err, 2);
            ::close(null);
            ::close(out);
            ::close(err);
        }
    } restore{out, err, null};
    f();
}

}  // namespace testsupport
