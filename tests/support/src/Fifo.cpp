#include "testsupport/Fifo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

namespace testsupport {

FifoWatch::FifoWatch(std::string path) : m_Path(std::move(path)) {
    if (::mkfifo(m_Path.c_str(), 0600) != 0) {
        ADD_FAILURE() << "cannot make the FIFO " << m_Path;
        return;
    }
    // Opening the write end succeeds only while a reader has the FIFO open;
    // it is closed at once, so the reader sees an empty stream and goes on.
    m_Thread = std::thread([this] {
        while (!m_Stop) {
            // Once something else took the FIFO's name, there is nothing to watch.
            struct stat st {};
            if (::lstat(m_Path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            const int fd = ::open(m_Path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_Opened = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
}

FifoWatch::~FifoWatch() {
    m_Stop = true;
    if (m_Thread.joinable()) m_Thread.join();
}

}  // namespace testsupport
