#include "EchoingLine.h"

#include <poll.h>
#include <unistd.h>

namespace tlxtest {

EchoingLine::EchoingLine(emulators::ControllerEmulator* controllers) {
    if (controllers)
        m_Link = controllers->OpenLink([this](const uint8_t* data, size_t size) { m_Pty.Send(Bytes(data, data + size)); });
    m_Thread = std::thread([this] { Run(); });
}

EchoingLine::~EchoingLine() {
    m_Stop = true;
    m_Thread.join();
}

void EchoingLine::Run() {
    while (!m_Stop) {
        pollfd p{m_Pty.Master(), POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0) continue;
        uint8_t buf[512];
        const ssize_t n = ::read(m_Pty.Master(), buf, sizeof buf);
        if (n <= 0) continue;
        m_Pty.Send(Bytes(buf, buf + n));
        if (m_Link) m_Link->Receive(buf, static_cast<size_t>(n));
    }
}

}  // namespace tlxtest
