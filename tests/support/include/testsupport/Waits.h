#pragma once
// Bounded waits for tests: a condition polled until it holds or time runs out.
#include <functional>

namespace testsupport {

// Waits until cond() holds or timeoutMs passes; runs the Qt event loop
// meanwhile when the process has an application object.
bool WaitUntil(const std::function<bool()>& cond, int timeoutMs = 5000);

}  // namespace testsupport
