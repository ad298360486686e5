// The serial layer: the mode text, the options, and the port as termios
// sees it afterwards, on pseudo-terminals published as COM ports.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "CommDcb.h"
#include "SerialLayer.h"
#include "TestSupport.h"
#include "emulators/LineEndpoint.h"
#include "platform/MessageBox.h"

using namespace cellgate;

// One mode text and the settings it must give. When ok is false the numbers are not compared, so
// those rows just hold zeros.
struct ModeCase {
    const char* mode;
    bool ok;
    unsigned long baud;
    unsigned byteSize, parity, stopBits;
};

TEST(BuildCommDcb, ReadsTheModeCommandsForms) {
    // Settings left out get defaults: "COM3: baud=1200 parity=o" still expects 8 data bits and one
    // stop bit. The speed matters too, since "baud=110" alone expects two stop bits. In the short
    // form the order is speed, parity, data bits, stop bits.
    const ModeCase cases[] = {
        {"baud=9600 data=8 parity=N stop=1", true, 9600, 8, NOPARITY, ONESTOPBIT},
        {"BAUD=19200 PARITY=e DATA=7 STOP=2", true, 19200, 7, EVENPARITY, TWOSTOPBITS},
        {"COM3: baud=1200 parity=o", true, 1200, 8, ODDPARITY, ONESTOPBIT},
        {"96,n,8,1", true, 9600, 8, NOPARITY, ONESTOPBIT},
        {"baud=110", true, 110, 8, NOPARITY, TWOSTOPBITS},
        {"baud=115200 stop=1.5", true, 115200, 8, NOPARITY, ONE5STOPBITS},
        {"baud=fast", false, 0, 0, 0, 0},
        {"data=9", false, 0, 0, 0, 0},
        {"parity=x", false, 0, 0, 0, 0},
        {"speed=9600", false, 0, 0, 0, 0},
    };
    for (const ModeCase& c : cases) {
        CommDcb dcb;
        // Set beforehand so both outcomes show: an accepted text must clear all three flags, while
        // a refused one must leave fOutX at 1.
        dcb.fOutX = dcb.fInX = dcb.fOutxCtsFlow = 1;
        ASSERT_EQ(BuildCommDcb(c.mode, dcb), c.ok) << c.mode;
        if (!c.ok) {
            EXPECT_EQ(dcb.fOutX, 1u) << c.mode << ": a refused text changes nothing";
            continue;
        }
        EXPECT_EQ(dcb.BaudRate, c.baud) << c.mode;
        EXPECT_EQ(dcb.ByteSize, c.byteSize) << c.mode;
        EXPECT_EQ(dcb.Parity, c.parity) << c.mode;
        EXPECT_EQ(dcb.StopBits, c.stopBits) << c.mode;
        EXPECT_EQ(dcb.fOutX + dcb.fInX + dcb.fOutxCtsFlow, 0u) << c.mode << ": flow control off";
    }
}

namespace {

// Answers every message box with OK and keeps it.
struct BoxRecorder {
    // The hook holds this object's address, so a recorder must stay where it was built until its
    // destructor puts the previous hook back.
    BoxRecorder() {
        previous = platform::SetMessageHook([this](const platform::MessageRequest& r) {
            boxes.push_back(r);
            return platform::MsgResult::Ok;
        });
    }
    ~BoxRecorder() { platform::SetMessageHook(previous); }
    std::vector<platform::MessageRequest> boxes;
    platform::MessageHook previous;
};

class SerialLayerTest : public ::testing::Test {
protected:
    void Publish(int com) {
        std::string error;
        ASSERT_TRUE(line.OpenPty(&error)) << error;
        ASSERT_TRUE(line.PublishComLink(com, &error)) << error;
    }
    void SetPeerHandshake(bool on) {
        // This goes through the terminal end that the port will open later; the setting stays with
        // the pseudo-terminal after the descriptor closes. O_NOCTTY keeps it from becoming the
        // controlling terminal of the test program.
        const int fd = ::open(line.PeerPath().c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0);
        termios t{};
        ::tcgetattr(fd, &t);
        if (on) t.c_cflag |= CRTSCTS;
        else t.c_cflag &= ~CRTSCTS;
        ::tcsetattr(fd, TCSANOW, &t);
        ::close(fd);
    }
    termios Settings() {
        termios t{};
        ::tcgetattr(port.handle, &t);
        return t;
    }
    // Tests may close the port themselves, because closing it again just returns 0.
    void TearDown() override { SERCOM_ClosePort(&port); }

    cellgate_test::PrivateFolder folder;
    emulators::LineEndpoint line;
    sSerPort port;
};

struct OpenCase {
    const char* what;
    const char* spec;
    int com;
    // Whether hardware handshake is already on in the line before the port opens it; this is what
    // /leave is measured against.
    bool handshakeBefore;
    speed_t speed;
    unsigned byteSize, parity, stopBits;   // a pseudo-terminal keeps only the stop bits of these
    bool handshakeAfter;
    unsigned rtsControl;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const OpenCase& c, std::ostream* out) { *out << c.what; }

class OpenTest : public SerialLayerTest, public ::testing::WithParamInterface<OpenCase> {};

}  // namespace

TEST_P(OpenTest, SetsUpTheLine) {
    const OpenCase& c = GetParam();
    Publish(c.com);
    // Has to come after Publish, which creates the terminal, and before the open, which must
    // either replace this setting or keep it.
    SetPeerHandshake(c.handshakeBefore);
    ASSERT_EQ(SERCOM_OpenPort(c.spec, &port), 1);
    // The device name drops the colon and all that follows: "COM12: baud=19200 ..." gives
    // \\.\COM12.
    EXPECT_EQ(std::string(port.deviceName), "\\\\.\\COM" + std::to_string(c.com));
    const termios t = Settings();
    EXPECT_EQ(::cfgetospeed(&t), c.speed);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.stopBits == TWOSTOPBITS);
    EXPECT_EQ(port.commDCB.ByteSize, c.byteSize);
    EXPECT_EQ(port.commDCB.Parity, c.parity);
    EXPECT_EQ(port.commDCB.StopBits, c.stopBits);
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.handshakeAfter);
    EXPECT_EQ(port.commDCB.fRtsControl, c.rtsControl);
    EXPECT_EQ(port.commDCB.fDtrControl, static_cast<unsigned>(DTR_CONTROL_ENABLE));
}

// Without options the handshake ends up off, whatever the line had before. With /rts it is on, and
// with /leave the line keeps what it had. In "/leave /rts" the second option has no effect: the
// line starts without handshake and stays so, with RTS_CONTROL_ENABLE rather than
// RTS_CONTROL_HANDSHAKE. The case names become part of the test names, so they must be unique and
// free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Specs, OpenTest,
    ::testing::Values(
        OpenCase{"Simulator", "COM3: baud=9600 data=8 parity=N stop=1", 3, false, B9600, 8, NOPARITY, ONESTOPBIT, false, RTS_CONTROL_DISABLE},
        OpenCase{"HandshakeOfTheOldPortDropped", "COM3: baud=9600 data=8 parity=N stop=1", 3, true, B9600, 8, NOPARITY, ONESTOPBIT, false,
                 RTS_CONTROL_DISABLE},
        OpenCase{"Rts", "COM3: baud=9600 data=8 parity=N stop=1 /rts", 3, false, B9600, 8, NOPARITY, ONESTOPBIT, true,
                 RTS_CONTROL_HANDSHAKE},
        OpenCase{"LeaveCutsTheRtsAfterIt", "COM3: baud=9600 data=8 parity=N stop=1 /leave /rts", 3, false, B9600, 8, NOPARITY, ONESTOPBIT,
                 false, RTS_CONTROL_ENABLE},
        OpenCase{"LeaveKeepsTheOldHandshake", "COM3: baud=9600 data=8 parity=N stop=1 /leave", 3, true, B9600, 8, NOPARITY, ONESTOPBIT, true,
                 RTS_CONTROL_HANDSHAKE},
        OpenCase{"TwoDigitPort", "COM12: baud=19200 data=7 parity=E stop=2", 12, false, B19200, 7, EVENPARITY, TWOSTOPBITS,
                 false, RTS_CONTROL_DISABLE}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(SerialLayerTest, WithoutAColonTheTextBeforeTheEqualSignNamesThePort) {
    Publish(3);
    // COM3 exists, but the name is cut at the equal sign and becomes "baud", which is no published
    // port, so the open fails.
    EXPECT_EQ(SERCOM_OpenPort("baud=9600 data=8", &port), 0);
    EXPECT_STREQ(port.deviceName, "\\\\.\\baud");
}

TEST_F(SerialLayerTest, APortInUseIsRefusedQuietlyAndFreedByClose) {
    Publish(4);
    BoxRecorder recorder;
    const auto& boxes = recorder.boxes;
    ASSERT_EQ(SERCOM_OpenPort("COM4: baud=9600", &port), 1);
    // A local record that TearDown does not know about, so the test closes it itself.
    sSerPort second;
    EXPECT_EQ(SERCOM_OpenPort("COM4: baud=9600", &second), 0);
    EXPECT_EQ(SERCOM_ClosePort(&port), 1);
    EXPECT_EQ(SERCOM_ClosePort(&port), 0);
    EXPECT_EQ(SERCOM_OpenPort("COM4: baud=9600", &second), 1);
    SERCOM_ClosePort(&second);
    EXPECT_EQ(SERCOM_OpenPort("COM9: baud=9600", &second), 0);   // no such port
    // Neither refusal, for a port in use or for a missing one, may raise a message box.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SerialLayerTest, ABadModeTextShowsBothBoxesAndClosesThePort) {
    Publish(3);
    // Must be in place before the open, so that the two boxes are answered by the hook and
    // recorded.
    BoxRecorder recorder;
    const auto& boxes = recorder.boxes;
    EXPECT_EQ(SERCOM_OpenPort("COM3: baud=fast", &port), 0);
    EXPECT_EQ(port.isOpen, 0);
    // Asserted rather than expected, because the lines below index both entries.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "SERCOM_OpenPort-32: BuildCommDCB FAILED:");
    EXPECT_EQ(boxes[0].text, "E SERCOM_OpenPort-32 '\\\\.\\COM3' BuildCommDCB 'baud=fast'");
    EXPECT_EQ(boxes[1].caption, "The DCB Main variables are:");
    // A match at position 0 means the text begins with this name; the values that follow are not
    // compared.
    EXPECT_EQ(boxes[1].text.rfind("p_serport->commDCB.BaudRate=", 0), 0u);
    EXPECT_NE(boxes[1].text.find("p_serport->commDCB.fBinary="), std::string::npos);
    EXPECT_EQ(SERCOM_OpenPort("COM3: baud=9600", &port), 1);   // nothing left holding it
}
