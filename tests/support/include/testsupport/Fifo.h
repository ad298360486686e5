#pragma once
// A FIFO for tests of code that must never open one: a thread stands ready
// as its writer, so an open for reading returns at once instead of hanging
// the test, and the watch tells whether anything opened the FIFO.
#include <atomic>
#include <string>
#include <thread>

namespace testsupport {

class FifoWatch {
public:
    // Makes the FIFO at path (fails the test when it cannot).
    explicit FifoWatch(std::string path);
    ~FifoWatch();
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;

    // Whether a reader opened the FIFO so far.
    bool Opened() const { return m_Opened; }

private:
    std::string m_Path;
    std::atomic<bool> m_Stop{false};
    std::atomic<bool> m_Opened{false};
    std::thread m_Thread;
};

}  // namespace testsupport
