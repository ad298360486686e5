#include "platform/ComPorts.h"
#include "platform/SerialPort.h"

#include "testsupport/TempDir.h"

using testsupport::TempDir;

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

using namespace platform;

namespace {

// A pseudo-terminal whose far end the test holds, and a port folder of its own.
class PortFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_Dir.Path().empty());
        setenv(kPortDirEnv, m_Dir.Path().c_str(), 1);
        char name[256];
        ASSERT_EQ(openpty(&m_Master, &m_Slave, name, nullptr, nullptr), 0);
        m_SlaveName = name;
        termios t {};
        // Raw mode on the pair keeps echo and line-end translation from altering the bytes that
        // are compared.
        tcgetattr(m_Master, &t);
        cfmakeraw(&t);
        tcsetattr(m_Master, TCSANOW, &t);
    }
    void TearDown() override {
        // Cleared so that a later test in the same process does not look in a deleted folder.
        unsetenv(kPortDirEnv);
        if (m_Master >= 0) close(m_Master);
        if (m_Slave >= 0) close(m_Slave);
    }
    void Link(const std::string& name, const std::string& target) {
        ASSERT_EQ(symlink(target.c_str(), m_Dir.File(name).c_str()), 0);
    }

    TempDir m_Dir;
    // The -1 start values let TearDown skip descriptors that SetUp never got to open.
    int m_Master = -1, m_Slave = -1;
    std::string m_SlaveName;
};

// Collects pieces until enough bytes have come, since one read may return only part of them. It
// gives up after five seconds of silence, so a failure shows as a short string instead of a hang.
std::string ReadSome(int fd, size_t want) {
    std::string got;
    while (got.size() < want && WaitReadable(fd, 5000)) {
        char buf[256];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

}  // namespace

TEST(ComNames, NumbersAndPaths) {
    struct Case { const char* name; int number; } cases[] = {
        {"COM3", 3}, {"com3", 3}, {"\\\\.\\COM12", 12}, {"COM3:", 3}, {"Com7", 7},
        {"COM", 0}, {"COM0", 0}, {"COMx", 0}, {"LPT1", 0}, {"/dev/ttyUSB0", 0}, {"COM3a", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ComNumber(c.name), c.number) << c.name;
    // Number 0 stands for "not a COM name", and its path is empty.
    EXPECT_EQ(ComDevicePath(0), "");
    EXPECT_EQ(ComNameToDevicePath("/dev/ttyUSB0"), "/dev/ttyUSB0");
}

TEST_F(PortFolderTest, LinkIsOpenedAndRawBytesPassBothWays) {
    Link("COM5", m_SlaveName);
    EXPECT_EQ(PortFolder(), m_Dir.Path());
    EXPECT_EQ(ComNameToDevicePath("\\\\.\\COM5"), m_Dir.File("COM5"));
    const int fd = OpenComPort(5);
    ASSERT_GE(fd, 0);
    LineSettings s;
    s.baud = 19200;
    ASSERT_TRUE(ApplyLineSettings(fd, s));

    // Holds bytes that a terminal outside raw mode may translate or act on: CR, LF, NUL, 0x1A and
    // the flow-control codes 0x11 and 0x13. The explicit length is needed because the NUL would
    // otherwise end the string after three bytes.
    const std::string bytes("\x02\r\n\x00\x1A\xFF\x11\x13\x03", 9);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    EXPECT_EQ(ReadSome(m_Master, bytes.size()), bytes);
    ASSERT_EQ(write(m_Master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ASSERT_TRUE(WaitReadable(fd, 5000));
    EXPECT_EQ(ReadSome(fd, bytes.size()), bytes);
    // Zero here shows that the line added nothing, such as an echo, beyond the bytes sent.
    EXPECT_EQ(InputCount(fd), 0);

    // Nothing waits: a read returns at once (non-blocking, VMIN=0).
    char c;
    EXPECT_LE(read(fd, &c, 1), 0);
    EXPECT_FALSE(WaitReadable(fd, 0));
    EXPECT_TRUE(PurgeInput(fd));
    EXPECT_TRUE(PurgeOutput(fd));
    EXPECT_TRUE(DrainOutput(fd));
    close(fd);
}

TEST_F(PortFolderTest, LowerCaseLinkAndFallback) {
    Link("com2", m_SlaveName);
    EXPECT_EQ(ComDevicePath(2), m_Dir.File("com2"));
    const int fd = OpenComPort(2);
    EXPECT_GE(fd, 0);
    if (fd >= 0) close(fd);
    // With no link in the folder, port n falls back to the system's ttyS device n-1, as COM
    // numbers start at 1 and ttyS numbers at 0.
    EXPECT_EQ(ComDevicePath(1), "/dev/ttyS0");
    EXPECT_EQ(ComNameToDevicePath("COM9"), "/dev/ttyS8");
}

TEST_F(PortFolderTest, ListsLinksWithTargetsOnce) {
    Link("COM4", m_SlaveName);
    Link("com11", m_SlaveName);
    Link("COM2", m_Dir.File("gone"));   // dangling: not present
    Link("notes", m_SlaveName);
    const std::vector<std::string> ports = ListComPorts();
    EXPECT_NE(std::find(ports.begin(), ports.end(), "COM4"), ports.end());
    EXPECT_NE(std::find(ports.begin(), ports.end(), "COM11"), ports.end());
    EXPECT_EQ(std::find(ports.begin(), ports.end(), "COM2"), ports.end());
    // Strictly rising numbers prove both the order and that no port is listed twice.
    for (size_t i = 1; i < ports.size(); ++i) EXPECT_LT(ComNumber(ports[i - 1]), ComNumber(ports[i]));
}

TEST_F(PortFolderTest, PublishAndRemoveLink) {
    const std::string nested = m_Dir.File("a/b");
    setenv(kPortDirEnv, nested.c_str(), 1);
    std::string error;
    ASSERT_TRUE(PublishComLink(3, m_SlaveName, &error)) << error;
    ASSERT_TRUE(PublishComLink(3, m_SlaveName, &error)) << error;   // replaced
    EXPECT_EQ(ComDevicePath(3), nested + "/COM3");
    const int fd = OpenComPort(3);
    EXPECT_GE(fd, 0);
    if (fd >= 0) close(fd);
    EXPECT_TRUE(RemoveComLink(3, m_SlaveName));
    EXPECT_EQ(ComDevicePath(3), "/dev/ttyS2");
    EXPECT_FALSE(PublishComLink(0, m_SlaveName));
}

// A folder the program sets wins over the environment, which wins over the default.
TEST(PortFolder, SettingEnvironmentAndDefault) {
    unsetenv(kPortDirEnv);
    const char* home = getenv("HOME");
    SetPortFolder("");
    if (home && *home) {
        EXPECT_EQ(PortFolder(), std::string(home) + "/.config/tarvix/ports");
    }
    setenv(kPortDirEnv, "/env/ports", 1);
    EXPECT_EQ(PortFolder(), "/env/ports");
    SetPortFolder("/srv/ports");
    EXPECT_EQ(PortFolder(), "/srv/ports");
    SetPortFolder("");
    EXPECT_EQ(PortFolder(), "/env/ports");
    unsetenv(kPortDirEnv);
}

TEST_F(PortFolderTest, LineSettingsOnAPseudoTerminal) {
    const int fd = OpenSerialDevice(m_SlaveName);
    ASSERT_GE(fd, 0);
    for (Parity p : {Parity::None, Parity::Odd, Parity::Even, Parity::Mark, Parity::Space}) {
        for (int bits : {5, 6, 7, 8}) {
            LineSettings s;
            s.parity = p;
            s.dataBits = bits;
            s.stopBits = bits == 8 ? 1 : 2;
            EXPECT_TRUE(ApplyLineSettings(fd, s)) << static_cast<int>(p) << " " << bits;
        }
    }
    LineSettings s;
    s.parity = Parity::Even;
    s.dataBits = 7;
    s.stopBits = 2;
    s.baud = 115200;
    ASSERT_TRUE(ApplyLineSettings(fd, s));
    termios t {};
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    // (A pseudo-terminal keeps its own framing; speed and raw mode are what it takes.)
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B115200));
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO));

    for (int bad : {0, -9600}) {
        s.baud = bad;
        errno = 0;
        EXPECT_FALSE(ApplyLineSettings(fd, s)) << bad;
        EXPECT_EQ(errno, EINVAL) << bad;
    }
    s.baud = 9600;
    s.dataBits = 9;
    errno = 0;
    EXPECT_FALSE(ApplyLineSettings(fd, s));
    EXPECT_EQ(errno, EINVAL);
    // A pseudo-terminal has no modem lines: refused, nothing broken.
    EXPECT_FALSE(SetDtr(fd, true));
    EXPECT_FALSE(SetRts(fd, false));
    s.dataBits = 8;
    EXPECT_TRUE(ApplyLineSettings(fd, s));
    close(fd);

    const int notTty = open("/dev/null", O_RDWR);
    EXPECT_FALSE(ApplyLineSettings(notTty, s));
    EXPECT_EQ(errno, ENOTTY);
    close(notTty);
    EXPECT_EQ(OpenSerialDevice(m_Dir.File("missing")), -1);
    EXPECT_EQ(OpenComPort(0), -1);
}

// Speeds of the classic table and speeds between its steps (the simulator's
// 14400 to 256000, any speed of the line driver's settings) all reach the
// line, read back from the terminal's settings; a speed of the table set
// after an odd one is the table's again.
TEST_F(PortFolderTest, EverySpeedReachesTheLine) {
    const int fd = OpenSerialDevice(m_SlaveName);
    ASSERT_GE(fd, 0);
    for (int baud : {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200, 128000,
                     256000, 12345, 9600}) {
        LineSettings s;
        s.baud = baud;
        ASSERT_TRUE(ApplyLineSettings(fd, s)) << baud << ": " << std::strerror(errno);
        EXPECT_EQ(LineSpeed(m_Slave), baud);
        termios t {};
        ASSERT_EQ(tcgetattr(m_Slave, &t), 0);
        EXPECT_FALSE(t.c_lflag & (ICANON | ECHO)) << baud;
    }
    termios t {};
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
    close(fd);
    EXPECT_EQ(LineSpeed(-1), -1);
}

// A serial line has one opener at a time: a second open of the same device,
// by its path or by its COM name, fails as an ordinary open does, until the
// first opener closes it. Closing also leaves exclusive mode, which the far
// end of a pseudo-terminal would otherwise keep alive.
TEST_F(PortFolderTest, ASerialLineHasOneOpenerAtATime) {
    Link("COM6", m_SlaveName);
    const int first = OpenComPort(6);
    ASSERT_GE(first, 0);
    int exclusive = 0;
    ASSERT_EQ(ioctl(first, TIOCGEXCL, &exclusive), 0);
    EXPECT_NE(exclusive, 0);

    // Cleared first so that an old EBUSY cannot satisfy the check below.
    errno = 0;
    EXPECT_EQ(OpenSerialDevice(m_SlaveName), -1);
    EXPECT_EQ(errno, EBUSY);
    EXPECT_EQ(OpenComPort(6), -1);

    CloseSerialDevice(first);
    // The exclusive flag belongs to the terminal, not to one descriptor, so the slave kept open
    // since SetUp can still read it after the first opener has closed.
    ASSERT_EQ(ioctl(m_Slave, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    const int again = OpenSerialDevice(m_SlaveName);
    EXPECT_GE(again, 0);
    CloseSerialDevice(again);
}
