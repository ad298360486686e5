#pragma once
// A line that echoes every byte the system sends, as a two-wire adapter or a
// modem left in command state does, optionally with the controller emulator
// behind it: the echo goes back first, then the bytes reach the controllers.
#include <atomic>
#include <memory>
#include <thread>

#include "TestSupport.h"
#include "emulators/ControllerEmulator.h"

namespace tlxtest {

class EchoingLine {
public:
    // controllers may be null: nothing but the echo answers.
    explicit EchoingLine(emulators::ControllerEmulator* controllers);
    ~EchoingLine();
    EchoingLine(const EchoingLine&) = delete;
    EchoingLine& operator=(const EchoingLine&) = delete;

    const std::string& SystemPath() const { return m_Pty.SystemPath(); }

private:
    void Run();

    PtyPeer m_Pty;
    std::unique_ptr<emulators::ControllerLink> m_Link;
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
};

}  // namespace tlxtest
