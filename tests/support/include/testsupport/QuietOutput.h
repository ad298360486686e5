#pragma once
// Runs code with standard output and error on /dev/null, so that a child
// process it starts (a server that outlives the test by its idle time) does
// not hold the test's output open.
#include <functional>

namespace testsupport {

void WithQuietOutput(const std::function<void()>& f);

}  // namespace testsupport
