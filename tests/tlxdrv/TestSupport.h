#pragma once
// Fixtures for the line driver's tests: a raw
// pseudo-terminal on which the test plays the far end, and a private copy of
// libtlxdrv.so loaded from a folder of its own (where its TLXDRV.INI lives).
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/TempDir.h"

namespace tlxtest {

using Bytes = std::vector<uint8_t>;

using testsupport::TempDir;

// A pseudo-terminal whose master the test holds; the test also keeps the
// other end open so that its settings and input queue can be inspected.
class PtyPeer {
public:
    PtyPeer();
    ~PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    const std::string& SystemPath() const { return m_SlavePath; }
    int Master() const { return m_Master; }

    void Send(const Bytes& bytes) const;
    void Send(const std::string& text) const;
    // Reads exactly n bytes from the system's side, or fewer on time-out.
    Bytes Receive(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // Bytes the system wrote that nobody has read yet (waits briefly for them).
    Bytes Drain(std::chrono::milliseconds quiet = std::chrono::milliseconds(50)) const;
    // Input waiting at the system's end, not yet read by the driver.
    int WaitingAtSystem() const;
    termios SystemSettings() const;
    int SystemSpeed() const;   // bit/s of the system's side

private:
    int m_Master = -1;
    int m_Slave = -1;
    std::string m_SlavePath;
};

// Points the COM mapping of this process at a fresh port folder and links
// COMn there to the given device.
class PortFolder {
public:
    PortFolder();
    void Link(int comNumber, const std::string& device) const;
    const std::string& Path() const { return m_Dir.Path(); }

private:
    TempDir m_Dir;
};

// How a program folder holds the driver library.
enum class LibraryFile {
    Copy,   // a copy of its own
    Link,   // a link to a copy in another folder, loaded through the link
};

// A private copy of the driver library with its own TLXDRV.INI in the
// program folder it is loaded from.
struct DriverLibrary {
    explicit DriverLibrary(const std::string& iniText = "", LibraryFile file = LibraryFile::Copy);
    ~DriverLibrary();
    DriverLibrary(const DriverLibrary&) = delete;
    DriverLibrary& operator=(const DriverLibrary&) = delete;

    uint16_t (*module_open)() = nullptr;
    uint16_t (*open)(uint8_t, uint8_t, uint8_t, const char*, const char*, const char*, int) = nullptr;
    uint16_t (*write)(uint8_t, int, uint16_t, uint8_t, const uint8_t*, uint16_t) = nullptr;
    uint16_t (*read)(uint8_t, int, uint16_t*, uint8_t*, uint8_t*, uint8_t*, uint16_t*) = nullptr;
    uint16_t (*close)(uint8_t, int) = nullptr;
    uint16_t (*module_close)() = nullptr;

    // The folder the library file really lives in (the program folder for a copy).
    const std::string& RealFolder() const { return m_File == LibraryFile::Link ? m_Target.Path() : m_Dir.Path(); }

private:
    TempDir m_Dir;
    TempDir m_Target;
    LibraryFile m_File;
    void* m_Handle = nullptr;
};

// A modem played by a script on a pseudo-terminal: every command line (up to
// its carriage return, or a lone "+++") is recorded and answered with what
// the script returns for it ("" = no answer).
class ScriptedModem {
public:
    using Script = std::function<std::string(const std::string& command)>;
    explicit ScriptedModem(Script script);
    ~ScriptedModem();
    const std::string& SystemPath() const { return m_Pty.SystemPath(); }
    termios SystemSettings() const { return m_Pty.SystemSettings(); }
    // Ends the script; whatever arrives later stays unread on the line.
    void Stop();
    std::vector<std::string> Commands() const;
    std::vector<std::chrono::steady_clock::time_point> Times() const;
    bool WaitForCommands(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // Bytes that reached the modem after Stop.
    Bytes Unread() const { return m_Pty.Drain(); }

private:
    void Run();

    PtyPeer m_Pty;
    Script m_Script;
    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Commands;
    std::vector<std::chrono::steady_clock::time_point> m_Times;
    bool m_Stop = false;
    std::thread m_Thread;
};

// A script that answers a command with the reply of the first prefix it
// starts with, and "OK" otherwise.
ScriptedModem::Script ModemAnswers(std::map<std::string, std::string> replies);

// Control characters shown as escapes, for test names and messages.
std::string Printable(const std::string& text);

// A frame as a controller sends it: STX, command, length, address, data, sum.
Bytes Frame(uint8_t command, uint16_t address, const Bytes& data = {});

}  // namespace tlxtest
