// The exported functions in modem mode against a scripted modem.
#include <gtest/gtest.h>

#include <termios.h>

#include <map>

#include "TestSupport.h"
#include "tlxdrv.h"

namespace {

using tlxtest::DriverLibrary;
using tlxtest::PortFolder;
using tlxtest::ModemAnswers;
using tlxtest::ScriptedModem;
using Commands = std::vector<std::string>;

// 2400 is neither the 4800 of a direct line nor its default, so the speed check shows that this
// section was used.
const char* const kIni = "[Modem]\nBaudRate=2400\nCommandDelay=1\n";

TEST(DriverModem, DialsOpensAndHangsUpAtClose) {
    PortFolder ports;
    ScriptedModem modem(ModemAnswers({{"ATD", "\r\nCONNECT 2400\r\n"}}));
    ports.Link(3, modem.SystemPath());
    DriverLibrary lib(kIni);
    ASSERT_EQ(lib.module_open(), TLX_OK);
    // A semicolon separates commands within one string, so the init text goes out as ATZ and ATE0,
    // and the dial string follows only after both. The hang-up string is kept until close, where
    // it is split the same way.
    ASSERT_EQ(lib.open(0, 2, 0, "ATZ\r;ATE0\r", "ATDT0401234567\r", "+++;ATH0\r", 0), TLX_OK);
    EXPECT_EQ(modem.Commands(), (Commands{"ATZ", "ATE0", "ATDT0401234567"}));
    const termios t = modem.SystemSettings();
    EXPECT_EQ(cfgetospeed(&t), B2400) << "the modem section's speed";

    EXPECT_EQ(lib.close(0, 3), TLX_OK);
    EXPECT_EQ(modem.Commands(), (Commands{"ATZ", "ATE0", "ATDT0401234567", "+++", "ATH0"}));
    EXPECT_EQ(lib.write(0, 3, 0x012D, FRAME_SNVT_READ, nullptr, 0), TLX_ERR_NOT_OPEN);
}

TEST(DriverModem, FailedInitOrDialLeavesTheLineClosed) {
    PortFolder ports;
    ScriptedModem modem(ModemAnswers({{"ATZ", "\r\nERROR\r\n"}, {"ATD", "\r\nNO DIAL\r\n"}}));
    ports.Link(1, modem.SystemPath());
    DriverLibrary lib(kIni);
    ASSERT_EQ(lib.module_open(), TLX_OK);
    // The ERROR to ATZ stops the list, so neither ATE0 nor the dial string is sent. The next open
    // gets through its init and fails at the dial. The command log at the end confirms this, and
    // shows that no hang-up goes out for a call that never connected.
    EXPECT_EQ(lib.open(0, 0, 0, "ATZ\r;ATE0\r", "ATD1\r", "ATH\r", 0), TLX_FAILED);
    EXPECT_EQ(lib.write(0, 0, 0x012D, FRAME_SNVT_READ, nullptr, 0), TLX_ERR_NOT_OPEN);
    EXPECT_EQ(lib.open(0, 0, 0, "AT&F\r", "ATD1\r", "ATH\r", 0), TLX_FAILED);
    EXPECT_EQ(lib.write(0, 0, 0x012D, FRAME_SNVT_READ, nullptr, 0), TLX_ERR_NOT_OPEN);
    // An empty init list cannot succeed: nothing is sent.
    EXPECT_EQ(lib.open(0, 0, 0, "", nullptr, nullptr, 0), TLX_FAILED);
    modem.Stop();
    EXPECT_EQ(modem.Commands(), (Commands{"ATZ", "AT&F", "ATD1"}));
}

TEST(DriverModem, AnswerModeSendsItsStringAndNeedsAHangUpToCloseCleanly) {
    PortFolder ports;
    ScriptedModem modem(ModemAnswers({}));
    ports.Link(1, modem.SystemPath());
    DriverLibrary lib(kIni);
    ASSERT_EQ(lib.module_open(), TLX_OK);
    // Mode 1 waits for no CONNECT: the open succeeds once the string is accepted, and a null init
    // list is allowed here.
    ASSERT_EQ(lib.open(0, 0, 1, nullptr, "ATS0=1\r", nullptr, 0), TLX_OK);
    EXPECT_EQ(modem.Commands(), (Commands{"ATS0=1"}));
    // Marked connected, but there is nothing to hang up with: the close is
    // reported as failed and the port is closed all the same.
    EXPECT_EQ(lib.close(0, 0), TLX_FAILED);
    EXPECT_EQ(lib.write(0, 0, 0x012D, FRAME_SNVT_READ, nullptr, 0), TLX_ERR_NOT_OPEN);

    // With both strings null the open sends nothing, so ATH from the close is the next command in
    // the log.
    ASSERT_EQ(lib.open(0, 0, 1, nullptr, nullptr, "ATH\r", 0), TLX_OK);
    EXPECT_EQ(lib.close(0, 0), TLX_OK);
    EXPECT_EQ(modem.Commands(), (Commands{"ATS0=1", "ATH"}));
}

}  // namespace
