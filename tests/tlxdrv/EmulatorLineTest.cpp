// Whole exchanges against the controller emulator, directly and through the
// Hayes modem emulator.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "EchoingLine.h"
#include "TestSupport.h"
#include "emulators/ControllerEmulator.h"
#include "emulators/HayesModemEmulator.h"
#include "tlxdrv.h"

namespace {

using namespace std::chrono_literals;
using tlxtest::Bytes;
using tlxtest::DriverLibrary;
using tlxtest::PortFolder;

// Starts with a recognisable result and empty fields. A failed write fills in the result alone, so
// a zero address there means that no answer was read.
struct Reply {
    uint16_t result = 0xDEAD;
    uint8_t command = 0;
    uint16_t address = 0;
    Bytes data;
};

// Sends one request on channel 0, port index 1 and collects its answer. A refused write ends the
// exchange at once, because there would be no answer for the read to wait for.
Reply Exchange(DriverLibrary& lib, uint16_t address, uint8_t command, const Bytes& data = {}) {
    Reply r;
    const uint16_t written = lib.write(0, 1, address, command, data.empty() ? nullptr : data.data(),
                                       static_cast<uint16_t>(data.size()));
    if (written != TLX_OK) {
        r.result = written;
        return r;
    }
    // The length starts at zero, so a read that ends without setting it yields empty data instead
    // of uninitialised bytes.
    uint8_t buf[TLX_READ_BUFFER_SIZE], ok = 0;
    uint16_t length = 0;
    r.result = lib.read(0, 1, &r.address, &r.command, &ok, buf, &length);
    r.data.assign(buf, buf + length);
    return r;
}

// The emulator sits on COM4 while the driver is asked for port 3, since the driver counts ports
// from zero. The three missing strings choose direct mode, without a modem.
class DirectToControllers : public ::testing::Test {
protected:
    // 250 is the lowest poll time-out that direct mode accepts, which keeps the cases that wait
    // for a missing answer short.
    DirectToControllers() : lib("[Direct]\nPollTimeOut=250\n") {}

    void SetUp() override {
        emulators::ControllerEmulatorOptions options;
        options.comNumber = 4;
        options.baud = 4800;
        options.xmlDir = TARVIX_SOURCE_DIR "/data/xml";
        std::string error;
        ASSERT_TRUE(controllers.Start(options, &error)) << error;
        emulators::ControllerSpec device;
        device.address = 1;
        ASSERT_TRUE(controllers.AddController(device, &error)) << error;
        // The tests compare a value read over the line with one fetched from the emulator
        // afterwards, so it must not change in between.
        controllers.Freeze(true);
        ASSERT_EQ(lib.module_open(), TLX_OK);
        ASSERT_EQ(lib.open(0, 3, 0, nullptr, nullptr, nullptr, 0), TLX_OK);
    }

    // The order of these members matters. The folder sets the port mapping before anything opens a
    // port, and destruction runs backwards, so the driver lets go of the line before the emulator
    // and the folder disappear.
    PortFolder ports;
    emulators::ControllerEmulator controllers;
    DriverLibrary lib;
};

TEST_F(DirectToControllers, ReadsAndWritesVariables) {
    // The high byte of an address is the device and the low byte its variable: 0x012D is device 1,
    // variable 0x2D, which is the 45 asked of the emulator below.
    const Reply status = Exchange(lib, 0x012D, FRAME_SNVT_READ);
    ASSERT_EQ(status.result, TLX_OK);
    EXPECT_EQ(status.address, 0x012D);
    EXPECT_EQ(status.command & FRAME_ERROR, 0);
    EXPECT_EQ(status.data, controllers.ReadVariable(1, 45).value());

    const Reply written = Exchange(lib, 0x0160, FRAME_SNVT_WRITE, {0xFF});
    EXPECT_EQ(written.result, TLX_OK);
    EXPECT_EQ(controllers.LastWritten(1, 0x60), std::optional<std::vector<uint8_t>>(Bytes{0xFF}));

    // A variable the controller does not have, and a device that is absent.
    ASSERT_TRUE(controllers.RemoveVariable(1, 45));
    // Device 1 is present and answers with an error, whereas 0x072D names device 7, which was not
    // added, so nobody answers and the read times out.
    EXPECT_EQ(Exchange(lib, 0x012D, FRAME_SNVT_READ).result, TLX_ERR_DEVICE);
    EXPECT_EQ(Exchange(lib, 0x072D, FRAME_SNVT_READ).result, TLX_ERR_TIMEOUT);

    // The pending mark of a controller with a message waiting comes through.
    ASSERT_TRUE(controllers.RestoreVariable(1, 45));
    controllers.SetSmsAnswerDelay(0ms);
    ASSERT_TRUE(controllers.QueueAlarm(1, "LAUHDUTTU"));
    // The alarm has to become an outgoing message before the next read, or its answer could come
    // without the pending mark.
    ASSERT_TRUE(controllers.WaitForOutgoing(1, 1, 5s));
    const Reply pending = Exchange(lib, 0x012D, FRAME_SNVT_READ);
    EXPECT_EQ(pending.result, TLX_OK);
    EXPECT_EQ(pending.command & FRAME_STATUS_MASK, FRAME_MESSAGE_PENDING);
}

struct FaultCase {
    const char* name;
    emulators::LineFaults faults;
    uint16_t result;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from a gtest Test, so the parameter comes in through the interface
// class instead of TestWithParam.
class LineFaultTable : public DirectToControllers, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(LineFaultTable, GiveTheirResult) {
    // In the paced case the answer takes about 380 ms, longer than the 250 ms poll time-out, and
    // must still succeed. The time-out therefore cannot be a limit on the whole frame.
    controllers.SetFaults(GetParam().faults);
    // The outgoing-message record is long: 182 bytes, 380 ms at 4800 baud.
    const Reply r = Exchange(lib, 0x0163, FRAME_SNVT_READ);
    EXPECT_EQ(r.result, GetParam().result) << GetParam().name;
    // An address is compared just for results that come from a complete frame. After a time-out
    // there is none to compare.
    if (r.result == TLX_OK || r.result == TLX_ERR_CHECKSUM || r.result == TLX_ERR_DEVICE) {
        EXPECT_EQ(r.address, 0x0163) << GetParam().name;
    }
    // The line is sound again for the next request.
    controllers.ClearFaults();
    // Remains of a bad answer must not spoil the next exchange, for example the 40 bytes received
    // before the cut.
    EXPECT_EQ(Exchange(lib, 0x012D, FRAME_SNVT_READ).result, TLX_OK) << GetParam().name;
}

// Each call starts from default faults and lets the function change them, so a row differs from a
// sound line in one respect. The lambdas capture nothing and so convert to this plain function
// pointer.
emulators::LineFaults Faults(void (*set)(emulators::LineFaults&)) {
    emulators::LineFaults f;
    set(f);
    return f;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LineFaultTable,
    ::testing::Values(
        FaultCase{"none", {}, TLX_OK},
        FaultCase{"noise", Faults([](auto& f) { f.noiseBeforeStx = {0x00, 0xFF, 0x55, 0x81}; }), TLX_OK},
        FaultCase{"wrong_sum", Faults([](auto& f) { f.wrongChecksum = true; }), TLX_ERR_CHECKSUM},
        FaultCase{"error_bit", Faults([](auto& f) { f.errorBit = true; }), TLX_ERR_DEVICE},
        FaultCase{"silent", Faults([](auto& f) { f.silent = true; }), TLX_ERR_TIMEOUT},
        FaultCase{"cut_short", Faults([](auto& f) { f.cutAfter = 40; }), TLX_ERR_TIMEOUT},
        FaultCase{"slow_answer", Faults([](auto& f) { f.delay = 100ms; }), TLX_OK},
        FaultCase{"paced_at_4800", Faults([](auto& f) { f.paceBaud = 4800; }), TLX_OK}),
    [](const auto& info) { return std::string(info.param.name); });

// Controllers with no line of their own (reached through a modem or a
// stand-in line): one at the address.
void StartBehindALink(emulators::ControllerEmulator& controllers, int address) {
    emulators::ControllerEmulatorOptions options;
    options.openLine = false;
    options.xmlDir = TARVIX_SOURCE_DIR "/data/xml";
    std::string error;
    ASSERT_TRUE(controllers.Start(options, &error)) << error;
    emulators::ControllerSpec device;
    device.address = address;
    ASSERT_TRUE(controllers.AddController(device, &error)) << error;
}

// A line that echoes each request: behind it the controllers answer reads
// and writes as on a plain line; with nothing behind it the echo alone is no
// answer, and the requests time out.
TEST(EchoingLine, EchoIsNeverTakenForTheReply) {
    PortFolder ports;
    emulators::ControllerEmulator controllers;
    StartBehindALink(controllers, 1);
    controllers.Freeze(true);
    tlxtest::EchoingLine withControllers(&controllers);
    tlxtest::EchoingLine alone(nullptr);
    ports.Link(1, withControllers.SystemPath());
    ports.Link(2, alone.SystemPath());
    DriverLibrary lib("[Direct]\nPollTimeOut=250\n");
    ASSERT_EQ(lib.module_open(), TLX_OK);

    ASSERT_EQ(lib.open(0, 0, 0, nullptr, nullptr, nullptr, 0), TLX_OK);
    const Reply read = Exchange(lib, 0x012D, FRAME_SNVT_READ);
    EXPECT_EQ(read.result, TLX_OK);
    EXPECT_EQ(read.data, controllers.ReadVariable(1, 45).value());
    EXPECT_EQ(Exchange(lib, 0x0160, FRAME_SNVT_WRITE, {0xFF}).result, TLX_OK);
    EXPECT_EQ(controllers.LastWritten(1, 0x60), std::optional<std::vector<uint8_t>>(Bytes{0xFF}));

    ASSERT_EQ(lib.open(0, 1, 0, nullptr, nullptr, nullptr, 0), TLX_OK);
    EXPECT_EQ(Exchange(lib, 0x012D, FRAME_SNVT_READ).result, TLX_ERR_TIMEOUT);
    EXPECT_EQ(Exchange(lib, 0x0160, FRAME_SNVT_WRITE, {0xFF}).result, TLX_ERR_TIMEOUT);
}

class ThroughModem : public ::testing::Test {
protected:
    ThroughModem() : lib("[Modem]\nCommandDelay=1\nPollTimeOut=750\n") {}

    void SetUp() override {
        StartBehindALink(controllers, 2);
        std::string error;
        emulators::HayesModemOptions modemOptions;
        modemOptions.comNumber = 2;
        ASSERT_TRUE(modem.Start(modemOptions, &error)) << error;
        modem.SetController(&controllers);
        modem.SetGuardTime(0ms);
        ASSERT_EQ(lib.module_open(), TLX_OK);
    }

    PortFolder ports;
    emulators::ControllerEmulator controllers;
    emulators::HayesModemEmulator modem;
    DriverLibrary lib;
};

TEST_F(ThroughModem, DialsReadsAndHangsUp) {
    // A semicolon separates the commands within a string, so the init string holds two commands
    // and the hang-up string an escape followed by ATH0.
    ASSERT_EQ(lib.open(0, 1, 0, "ATZ\r;ATE0V1\r", "ATDT0401234567\r", "+++;ATH0\r", 0), TLX_OK);
    EXPECT_TRUE(modem.IsOnline());
    EXPECT_EQ(modem.LastDialled(), "0401234567");

    const Reply status = Exchange(lib, 0x022D, FRAME_SNVT_READ);
    EXPECT_EQ(status.result, TLX_OK);
    EXPECT_EQ(status.address, 0x022D);

    EXPECT_EQ(lib.close(0, 1), TLX_OK);
    EXPECT_TRUE(modem.WaitOnline(false, 5s));
    EXPECT_EQ(modem.HangUpCount(), 1);
    const std::vector<std::string> commands = modem.Commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), "ATZ");
    EXPECT_EQ(commands.back(), "ATH0");
}

// The modem takes "+++" for the escape only with a second of silence before
// and after it: a hang-up straight after traffic still reaches command state.
TEST_F(ThroughModem, HangsUpRightAfterARead) {
    modem.SetGuardTime(1s);
    ASSERT_EQ(lib.open(0, 1, 0, "ATZ\r", "ATDT0401234567\r", "+++;ATH0\r", 0), TLX_OK);
    EXPECT_EQ(Exchange(lib, 0x022D, FRAME_SNVT_READ).result, TLX_OK);
    EXPECT_EQ(lib.close(0, 1), TLX_OK);
    EXPECT_FALSE(modem.IsOnline());
    EXPECT_EQ(modem.HangUpCount(), 1);
}

TEST_F(ThroughModem, BusyNumberFailsTheOpen) {
    modem.SetDialAnswer(emulators::DialAnswer::Busy);
    EXPECT_EQ(lib.open(0, 1, 0, "ATZ\r", "ATDT123\r", "ATH\r", 0), TLX_FAILED);
    EXPECT_FALSE(modem.IsOnline());
    // A failed open must leave the port closed: the write is refused as not open instead of going
    // out on the line.
    EXPECT_EQ(lib.write(0, 1, 0x022D, FRAME_SNVT_READ, nullptr, 0), TLX_ERR_NOT_OPEN);
}

TEST_F(ThroughModem, UnknownInitCommandFailsTheOpen) {
    // The second of three init commands is refused, so neither ATE0 nor the dial command may
    // follow, and the call count stays at zero.
    EXPECT_EQ(lib.open(0, 1, 0, "ATZ\r;AT#BOGUS!\r;ATE0\r", "ATDT123\r", "ATH\r", 0), TLX_FAILED);
    const std::vector<std::string> commands = modem.Commands();
    ASSERT_EQ(commands.size(), 2u) << "stops after the refused command";
    EXPECT_EQ(commands.back(), "AT#BOGUS!");
    EXPECT_EQ(modem.CallCount(), 0);
}

}  // namespace
