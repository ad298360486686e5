#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "LineAccess.h"
#include "emulators/ControllerEmulator.h"
#include "emulators/HayesModemEmulator.h"
#include "platform/ComPorts.h"
#include "testsupport/TempDir.h"
#include "tlxdrv.h"

namespace {

using namespace std::chrono_literals;

constexpr int kCom = 4;

// A Hayes modem on COM4 of a private port folder, with a controller at
// address 0 behind every call.
class LineOverModem : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv(platform::kPortDirEnv, ports.Path().c_str(), 1);
        emulators::ControllerEmulatorOptions options;
        options.openLine = false;
        options.xmlDir = TARVIX_SOURCE_DIR "/data/xml";
        std::string error;
        ASSERT_TRUE(controllers.Start(options, &error)) << error;
        ASSERT_TRUE(controllers.AddController({}, &error)) << error;
        controllers.SetVariable(0, 10, {0x01, 0x2C});
        emulators::HayesModemOptions modemOptions;
        modemOptions.comNumber = kCom;
        ASSERT_TRUE(modem.Start(modemOptions, &error)) << error;
        modem.SetController(&controllers);
        line::Reset();
        line::SetComPort(kCom);
    }
    void TearDown() override {
        TLX_module_close();
        modem.Stop();
        controllers.Stop();
    }

    static bool ReadsVariable() {
        std::uint8_t data[TLX_READ_BUFFER_SIZE];
        int length = 0;
        return line::ReadSNVT(10, data, &length) && length == 2 && data[0] == 0x01 && data[1] == 0x2C;
    }

    testsupport::TempDir ports;
    emulators::ControllerEmulator controllers;
    emulators::HayesModemEmulator modem;
};

// A close whose hang-up fails still leaves the line counted closed: the next
// device connect opens it again instead of joining a line that is gone.
TEST_F(LineOverModem, AFailedCloseCountsTheLineClosedAndTheNextConnectOpensItAgain) {
    ASSERT_TRUE(line::DeviceOpen(1));
    // The line dialled, with no hang-up commands: its close cannot hang up.
    ASSERT_EQ(TLX_Open(0, kCom - 1, 0, "ATZ\r", "ATDT123\r", "", 0), TLX_OK);
    ASSERT_TRUE(modem.IsOnline());
    ASSERT_TRUE(ReadsVariable());

    EXPECT_FALSE(line::DeviceClose(1));
    EXPECT_EQ(line::OpenCount(), 0);
    EXPECT_TRUE(line::DeviceClose(1)) << "at 0 nothing is left to close";

    // The call is still up: the line opened anew reaches the controller.
    ASSERT_TRUE(line::DeviceOpen(2));
    EXPECT_EQ(line::OpenCount(), 1);
    EXPECT_TRUE(ReadsVariable());
    EXPECT_TRUE(line::DeviceClose(2));
    EXPECT_EQ(line::OpenCount(), 0);
}

}  // namespace
