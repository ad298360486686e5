// The exported functions on a pseudo-terminal where the test plays the
// controller byte by byte.
#include <gtest/gtest.h>

#include <termios.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "tlxdrv.h"

namespace {

using namespace std::chrono_literals;
using tlxtest::Bytes;
using tlxtest::DriverLibrary;
using tlxtest::Frame;
using tlxtest::PortFolder;
using tlxtest::PtyPeer;

// Joins a linked pseudo-terminal and a driver library for each test. Members are destroyed in
// reverse order, so lib goes before the terminal and the port folder it works on.
class DriverOnPty : public ::testing::Test {
protected:
    // Port 1 is what the driver opens for port index 0. The link is made in the constructor body,
    // before a test can call open.
    explicit DriverOnPty(const std::string& ini = "") : lib(ini) { ports.Link(1, pty.SystemPath()); }

    // module_open has to come first, since open fails without the line object it makes. Null
    // strings and mode 0 give a direct line without a modem.
    void OpenDirect() {
        ASSERT_EQ(lib.module_open(), TLX_OK);
        ASSERT_EQ(lib.open(0, 0, 0, nullptr, nullptr, nullptr, 0), TLX_OK);
    }
    // Sends a request without data and waits until it reached the far end,
    // so that the reply comes after the write's purge.
    void Request(uint16_t address, uint8_t command = FRAME_SNVT_READ) {
        ASSERT_EQ(lib.write(0, 1, address, command, nullptr, 0), TLX_OK);
        // A request without data is 6 bytes: STX, command, length, two address bytes and the sum.
        ASSERT_EQ(pty.Receive(6).size(), 6u);
    }
    uint16_t Read(uint16_t* address = nullptr, Bytes* data = nullptr) {
        uint8_t buf[TLX_READ_BUFFER_SIZE], ok = 0;
        uint16_t length = 0;
        const uint16_t result = lib.read(0, 1, address, nullptr, &ok, buf, &length);
        // The driver sets the length to 0 on a time-out, so data then comes back empty.
        if (data) data->assign(buf, buf + length);
        return result;
    }

    PortFolder ports;
    PtyPeer pty;
    DriverLibrary lib;
};

TEST_F(DriverOnPty, RefusesCallsWithoutLineOrWithLineOne) {
    uint8_t ok = 0, buf[TLX_READ_BUFFER_SIZE];
    EXPECT_EQ(lib.open(0, 0, 0, nullptr, nullptr, nullptr, 0), TLX_FAILED);
    EXPECT_EQ(lib.write(0, 1, 0x012D, FRAME_SNVT_READ, nullptr, 0), TLX_FAILED);
    EXPECT_EQ(lib.read(0, 1, nullptr, nullptr, &ok, buf, nullptr), TLX_FAILED);
    EXPECT_EQ(lib.close(0, 1), TLX_FAILED);

    ASSERT_EQ(lib.module_open(), TLX_OK);
    EXPECT_EQ(lib.write(0, 1, 0x012D, FRAME_SNVT_READ, nullptr, 0), TLX_ERR_NOT_OPEN);
    EXPECT_EQ(lib.read(0, 1, nullptr, nullptr, &ok, buf, nullptr), TLX_ERR_NOT_OPEN);
    EXPECT_EQ(lib.open(1, 0, 0, nullptr, nullptr, nullptr, 0), TLX_FAILED);
    ASSERT_EQ(lib.open(0, 0, 0, nullptr, nullptr, nullptr, 0), TLX_OK);
    EXPECT_EQ(lib.write(1, 1, 0x012D, FRAME_SNVT_READ, nullptr, 0), TLX_FAILED);
    EXPECT_EQ(lib.read(1, 1, nullptr, nullptr, &ok, buf, nullptr), TLX_FAILED);
    EXPECT_EQ(lib.close(1, 1), TLX_FAILED);
    // Missing pointers and lengths the frame cannot carry; nothing is sent.
    EXPECT_EQ(lib.write(0, 1, 0x012D, FRAME_SNVT_WRITE, nullptr, 3), TLX_FAILED);
    // The length byte also counts the two address bytes, so 253 data bytes give 255, the most it
    // can hold; 254 would need 256.
    const Bytes big(254, 0x11);
    EXPECT_EQ(lib.write(0, 1, 0x012D, FRAME_SNVT_WRITE, big.data(), 254), TLX_FAILED);
    EXPECT_EQ(lib.read(0, 1, nullptr, nullptr, &ok, nullptr, nullptr), TLX_FAILED);
    EXPECT_EQ(lib.read(0, 1, nullptr, nullptr, nullptr, buf, nullptr), TLX_FAILED);
    EXPECT_TRUE(pty.Drain().empty());

    EXPECT_EQ(lib.close(0, 1), TLX_OK);
    EXPECT_EQ(lib.write(0, 1, 0x012D, FRAME_SNVT_READ, nullptr, 0), TLX_ERR_NOT_OPEN);
    EXPECT_EQ(lib.module_close(), TLX_OK);
    EXPECT_EQ(lib.close(0, 1), TLX_FAILED);
}

TEST_F(DriverOnPty, WritesRequestFrames) {
    OpenDirect();
    ASSERT_EQ(lib.write(0, 1, 0x012D, FRAME_SNVT_READ, nullptr, 0), TLX_OK);
    // The length 0x02 covers just the address, sent high byte first. The sum leaves out STX: 0x81
    // + 0x02 + 0x01 + 0x2D = 0xB1.
    EXPECT_EQ(pty.Receive(6), (Bytes{0x02, 0x81, 0x02, 0x01, 0x2D, 0xB1}));

    const uint8_t ack = 0xFE;
    ASSERT_EQ(lib.write(0, 1, 0x0137, FRAME_SNVT_WRITE, &ack, 1), TLX_OK);
    EXPECT_EQ(pty.Receive(7), Frame(0x82, 0x0137, {0xFE}));

    Bytes most(FRAME_MAX_DATA);
    // Steps of 7 modulo 256 do not repeat within the frame's data, so a lost, doubled or swapped
    // byte shows up.
    for (size_t i = 0; i < most.size(); ++i) most[i] = static_cast<uint8_t>(i * 7);
    ASSERT_EQ(lib.write(0, 1, 0x1F62, FRAME_SNVT_WRITE, most.data(), FRAME_MAX_DATA), TLX_OK);
    // 259 is the 6 bytes around the data plus 253 data bytes.
    EXPECT_EQ(pty.Receive(259), Frame(0x82, 0x1F62, most));
}

// One reply and what read must hand back. Command, address and data are expected for the error
// results too, because the driver fills them in for a frame with a wrong sum or a device error.
// The last two fields matter only to rows that ask for something other than a read of 0x012D.
struct ReplyCase {
    const char* name;
    Bytes reply;          // everything the controller sends
    uint16_t result;
    uint8_t command;
    uint16_t address;
    Bytes data;
    uint16_t requestAddress = 0x012D;
    uint8_t requestCommand = FRAME_SNVT_READ;
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The sum is the last byte, so raising it by one spoils the frame and nothing else; even 0xFF
// wraps to a different value. The frame is taken by value, leaving the caller's alone.
Bytes WrongSum(Bytes f) {
    ++f.back();
    return f;
}

// DriverOnPty already brings in ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ReplyTable : public DriverOnPty, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ReplyTable, ReadsTheReply) {
    const ReplyCase& c = GetParam();
    OpenDirect();
    Request(c.requestAddress, c.requestCommand);
    pty.Send(c.reply);

    uint8_t buf[TLX_READ_BUFFER_SIZE];
    // Filled with a value other than 0, so that the check of buf[length] at the end proves the
    // driver wrote the closing zero itself.
    std::memset(buf, 0xEE, sizeof buf);
    uint8_t command = 0, ok = 0;
    uint16_t address = 0, length = 999;
    EXPECT_EQ(lib.read(0, 1, &address, &command, &ok, buf, &length), c.result) << c.name;
    EXPECT_EQ(ok, c.result == TLX_OK ? 1 : 0) << c.name;
    EXPECT_EQ(command, c.command) << c.name;
    EXPECT_EQ(address, c.address) << c.name;
    // Must stop the test on a mismatch, since length is used below to index buf.
    ASSERT_EQ(length, c.data.size()) << c.name;
    EXPECT_EQ(Bytes(buf, buf + length), c.data) << c.name;
    EXPECT_EQ(buf[length], 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyTable,
    ::testing::Values(
        ReplyCase{"plain", Frame(0x80, 0x012D, {0x12, 0x34}), TLX_OK, 0x80, 0x012D, {0x12, 0x34}},
        ReplyCase{"pending mark", Frame(0xA0, 0x012D, {0x00}), TLX_OK, 0xA0, 0x012D, {0x00}},
        ReplyCase{"noise before STX", Cat({0x55, 0xFF, 0x00, 0x81}, Frame(0x80, 0x012D, {7})), TLX_OK,
                  0x80, 0x012D, {7}},
        ReplyCase{"wrong sum", WrongSum(Frame(0x80, 0x012D, {1, 2, 3})), TLX_ERR_CHECKSUM, 0x80,
                  0x012D, {1, 2, 3}},
        ReplyCase{"device error", Frame(0x21, 0x012D), TLX_ERR_DEVICE, 0x21, 0x012D, {}},
        ReplyCase{"wrong sum with error bit", WrongSum(Frame(0x21, 0x012D)),
                  TLX_ERR_CHECKSUM, 0x21, 0x012D, {}},
        ReplyCase{"Length 1", {0x02, 0x80, 0x01, 0x01, 0x2D, 0x99}, TLX_ERR_CHECKSUM, 0x80, 0x012D, {}},
        ReplyCase{"Length 0", {0x02, 0x80, 0x00, 0x01, 0x2D, 0x99}, TLX_ERR_CHECKSUM, 0x80, 0x0100, {}},
        ReplyCase{"longest", Frame(0x80, 0x0163, Bytes(FRAME_MAX_DATA, 0x5A)), TLX_OK, 0x80, 0x0163,
                  Bytes(FRAME_MAX_DATA, 0x5A), 0x0163},
        // Of a reply's Command byte only the error bit and the status count.
        ReplyCase{"Command 0x00 to a read", Frame(0x00, 0x012D, {5}), TLX_OK, 0x00, 0x012D, {5}},
        ReplyCase{"Command 0x20 to a read", Frame(0x20, 0x012D, {5}), TLX_OK, 0x20, 0x012D, {5}},
        ReplyCase{"Command 0x01 to a read", Frame(0x01, 0x012D), TLX_ERR_DEVICE, 0x01, 0x012D, {}},
        ReplyCase{"Command 0x00 to a write", Frame(0x00, 0x0137), TLX_OK, 0x00, 0x0137, {}, 0x0137,
                  FRAME_SNVT_WRITE},
        ReplyCase{"Command 0x20 to a write", Frame(0x20, 0x0137), TLX_OK, 0x20, 0x0137, {}, 0x0137,
                  FRAME_SNVT_WRITE},
        ReplyCase{"Command 0x01 to a write", Frame(0x01, 0x0137), TLX_ERR_DEVICE, 0x01, 0x0137, {}, 0x0137,
                  FRAME_SNVT_WRITE},
        ReplyCase{"Command 0x80 with data to a write", Frame(0x80, 0x0160, {0xFF}), TLX_OK, 0x80, 0x0160,
                  {0xFF}, 0x0160, FRAME_SNVT_WRITE},
        // The line's echo of the request is passed over for the reply.
        ReplyCase{"echo of a read before its reply", Cat(Frame(0x81, 0x012D), Frame(0x00, 0x012D, {7})),
                  TLX_OK, 0x00, 0x012D, {7}},
        ReplyCase{"echo of a write before its reply", Cat(Frame(0x82, 0x0137), Frame(0x00, 0x0137)), TLX_OK,
                  0x00, 0x0137, {}, 0x0137, FRAME_SNVT_WRITE},
        ReplyCase{"a reply like the request after its echo",
                  Cat(Frame(0x82, 0x0137), Frame(0x82, 0x0137)), TLX_OK, 0x82, 0x0137, {}, 0x0137,
                  FRAME_SNVT_WRITE},
        // Frames that answer something else are passed over for the answer.
        ReplyCase{"late reply of another variable first",
                  Cat(Frame(0x80, 0x015F, {9, 9}), Frame(0x80, 0x012D, {7})), TLX_OK, 0x80, 0x012D, {7}},
        ReplyCase{"another device's reply first", Cat(Frame(0x80, 0x052D, {9}), Frame(0xA0, 0x012D, {7})),
                  TLX_OK, 0xA0, 0x012D, {7}},
        ReplyCase{"stray frame with a wrong sum first",
                  Cat(WrongSum(Frame(0x80, 0x0101, {9})), Frame(0x80, 0x012D, {7})), TLX_OK, 0x80, 0x012D, {7}},
        ReplyCase{"a reply without data to the read first",
                  Cat(Frame(0x00, 0x0160), Frame(0x00, 0x0160, {0xFF})), TLX_OK, 0x00, 0x0160, {0xFF}, 0x0160}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n) if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// A frame that does not answer the request is never taken for its reply:
// the read goes on until the time-out.
TEST_F(DriverOnPty, FramesThatAnswerSomethingElseEndInTimeOut) {
    OpenDirect();
    struct Stray {
        const char* name;
        uint16_t address;
        uint8_t command;
        Bytes reply;
    };
    const Stray cases[] = {
        {"another variable", 0x015F, FRAME_SNVT_READ, Frame(0x80, 0x012D, {1})},
        {"another device", 0x012D, FRAME_SNVT_READ, Frame(0x80, 0x022D, {1})},
        {"a reply without data to a read", 0x0160, FRAME_SNVT_READ, Frame(0x00, 0x0160)},
        {"the echo of a read alone", 0x0161, FRAME_SNVT_READ, Frame(0x81, 0x0161)},
        {"the echo of a write alone", 0x0162, FRAME_SNVT_WRITE, Frame(0x82, 0x0162)},
    };
    for (const Stray& c : cases) {
        Request(c.address, c.command);
        pty.Send(c.reply);
        EXPECT_EQ(Read(), TLX_ERR_TIMEOUT) << c.name;
    }
}

// A reply is read in one piece; what follows it is not lost to a further
// read, and the next request drops it with the port's stale input.
TEST_F(DriverOnPty, InputAfterTheReplyWaitsForTheNextReadUntilTheNextRequest) {
    OpenDirect();
    Request(0x012D);
    // The first read takes data 1 and the second skips 0xAA and takes 2. Frame 3 is left waiting,
    // and the next Request must purge it, or the last read would return 3 instead of 4.
    pty.Send(Cat(Cat(Cat(Frame(0x80, 0x012D, {1}), {0xAA}), Frame(0x80, 0x012D, {2})), Frame(0x80, 0x012D, {3})));
    Bytes data;
    ASSERT_EQ(Read(nullptr, &data), TLX_OK);
    EXPECT_EQ(data, Bytes{1});
    ASSERT_EQ(Read(nullptr, &data), TLX_OK);
    EXPECT_EQ(data, Bytes{2});

    Request(0x012D);
    pty.Send(Frame(0x80, 0x012D, {4}));
    ASSERT_EQ(Read(nullptr, &data), TLX_OK);
    EXPECT_EQ(data, Bytes{4}) << "what waited before the request went out is dropped";
}

// A reply that comes after its read timed out is never taken for the next
// request of the same variable: every later read carries its own answer.
TEST_F(DriverOnPty, LateReplyIsNotTakenForTheNextRequestOfItsVariable) {
    OpenDirect();
    std::thread controller([&] {
        for (uint8_t n = 1; n <= 5; ++n) {
            if (pty.Receive(6).size() != 6) return;
            std::this_thread::sleep_for(n == 1 ? 600ms : 50ms);   // the first past the 500 ms time-out
            pty.Send(Frame(0x00, 0x010A, {n}));
        }
    });
    std::vector<uint16_t> results;
    std::vector<Bytes> answers;
    for (int i = 0; i < 5; ++i) {
        Bytes data;
        EXPECT_EQ(lib.write(0, 1, 0x010A, FRAME_SNVT_READ, nullptr, 0), TLX_OK);
        results.push_back(Read(nullptr, &data));
        answers.push_back(data);
    }
    controller.join();
    EXPECT_EQ(results, (std::vector<uint16_t>{TLX_ERR_TIMEOUT, TLX_OK, TLX_OK, TLX_OK, TLX_OK}));
    EXPECT_EQ(answers, (std::vector<Bytes>{{}, {2}, {3}, {4}, {5}}));
}

TEST_F(DriverOnPty, SilenceEndsWithTimeOutAndOnlyTheLength) {
    OpenDirect();
    Request(0x012D);
    uint8_t buf[TLX_READ_BUFFER_SIZE] = {};
    // Start values that differ from 0 and from real replies, so an output the driver touches on a
    // time-out is noticed.
    uint8_t command = 0x77, ok = 9;
    uint16_t address = 0x7777, length = 999;
    EXPECT_EQ(lib.read(0, 1, &address, &command, &ok, buf, &length), TLX_ERR_TIMEOUT);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(ok, 9) << "the ok flag is touched only on success";
    EXPECT_EQ(command, 0x77);
    EXPECT_EQ(address, 0x7777);

    // A half frame that never completes times out the same way; the optional
    // outputs may be left out.
    Request(0x012D);
    // The length 5 promises two address bytes and three data bytes, so the whole frame would be 9
    // bytes; only 4 arrive.
    pty.Send(Bytes{0x02, 0x80, 0x05, 0x01});
    EXPECT_EQ(lib.read(0, 1, nullptr, nullptr, &ok, buf, nullptr), TLX_ERR_TIMEOUT);
}

// The line is never silent here, so a read that counted only idle time would not return. The noise
// holds no 0x02 and can never start a frame.
TEST_F(DriverOnPty, BabblingLineStillEndsTheRead) {
    OpenDirect();
    Request(0x012D);
    std::atomic<bool> stop{false};
    std::thread babbler([&] {
        const Bytes noise(32, 0x55);
        while (!stop) {
            pty.Send(noise);
            std::this_thread::sleep_for(1ms);
        }
    });
    uint8_t buf[TLX_READ_BUFFER_SIZE], ok = 0;
    const uint16_t result = lib.read(0, 1, nullptr, nullptr, &ok, buf, nullptr);
    stop = true;
    // Joined before the check: destroying a thread that is still joinable ends the program.
    babbler.join();
    EXPECT_EQ(result, TLX_ERR_TIMEOUT);
}

// Index 0 means port 1, index 6 port 7 and index 255 port 256. The failed open must leave the line
// closed, not half set up.
TEST_F(DriverOnPty, PortIndexIsPortNumberLessOne) {
    ports.Link(256, pty.SystemPath());
    ASSERT_EQ(lib.module_open(), TLX_OK);
    EXPECT_EQ(lib.open(0, 6, 0, nullptr, nullptr, nullptr, 0), TLX_FAILED) << "no COM7";
    EXPECT_EQ(lib.write(0, 1, 0x012D, FRAME_SNVT_READ, nullptr, 0), TLX_ERR_NOT_OPEN);
    ASSERT_EQ(lib.open(0, 255, 0, nullptr, nullptr, nullptr, 0), TLX_OK);
    ASSERT_EQ(lib.write(0, 1, 0x012D, FRAME_SNVT_READ, nullptr, 0), TLX_OK);
    EXPECT_EQ(pty.Receive(6).size(), 6u);
}

// Index 2 selects port 3. The request must show up there and leave the first terminal without a
// byte, as the line holds one port at a time.
TEST_F(DriverOnPty, OpenOnAnOpenLineMovesIt) {
    PtyPeer other;
    ports.Link(3, other.SystemPath());
    OpenDirect();
    ASSERT_EQ(lib.open(0, 2, 0, nullptr, nullptr, nullptr, 0), TLX_OK);
    ASSERT_EQ(lib.write(0, 1, 0x012D, FRAME_SNVT_READ, nullptr, 0), TLX_OK);
    EXPECT_EQ(other.Receive(6).size(), 6u);
    EXPECT_TRUE(pty.Drain().empty());
    // module_open again replaces the line object; its port is closed.
    ASSERT_EQ(lib.module_open(), TLX_OK);
    EXPECT_EQ(lib.write(0, 1, 0x012D, FRAME_SNVT_READ, nullptr, 0), TLX_ERR_NOT_OPEN);
}

TEST_F(DriverOnPty, DirectLineRunsAtTheDefaultSpeedWithoutIniFile) {
    OpenDirect();
    const termios t = pty.SystemSettings();
    EXPECT_EQ(cfgetospeed(&t), B4800);
    // CS8 alone under this mask means 8 data bits, no parity and one stop bit. A pseudo-terminal
    // forces the first two, so the stop bit is the part the driver decides.
    EXPECT_EQ(t.c_cflag & (PARENB | CSIZE | CSTOPB), static_cast<tcflag_t>(CS8));
}

// The settings file beside the library copy sets the speed and the shortest
// poll time-out; a long reply paced like a 4800-baud line still arrives,
// since only slices without input use up the poll time-out.
class DriverWithIni : public DriverOnPty {
protected:
    // 9600 differs from the 4800 used without a file, so the speed shows whether the file was
    // read.
    DriverWithIni() : DriverOnPty("[Direct]\nBaudRate=9600\nPollTimeOut=100\n") {}
};

TEST_F(DriverWithIni, TakesSettingsFromBesideTheLibrary) {
    OpenDirect();
    const termios t = pty.SystemSettings();
    EXPECT_EQ(cfgetospeed(&t), B9600);
}

// A program folder that links its libraries keeps their settings beside the
// links: the file beside the library's real file is not the one read.
TEST(DriverInLinkedFolder, TakesSettingsFromBesideTheLink) {
    PortFolder ports;
    PtyPeer pty;
    ports.Link(1, pty.SystemPath());
    DriverLibrary lib("[Direct]\nBaudRate=19200\n", tlxtest::LibraryFile::Link);
    std::ofstream(lib.RealFolder() + "/TLXDRV.INI") << "[Direct]\nBaudRate=9600\n";
    ASSERT_EQ(lib.module_open(), TLX_OK);
    ASSERT_EQ(lib.open(0, 0, 0, nullptr, nullptr, nullptr, 0), TLX_OK);
    const termios t = pty.SystemSettings();
    EXPECT_EQ(cfgetospeed(&t), B19200);
}

TEST_F(DriverWithIni, SlowLongReplyOutlastsThePollTimeOut) {
    OpenDirect();
    Request(0x0163);
    const Bytes reply = Frame(0x80, 0x0163, Bytes(FRAME_MAX_DATA, 0x42));
    // Sends from its own thread because read blocks until the frame is whole. The 259 bytes at 2
    // ms each take at least 518 ms, over five times the poll time-out of 100 ms.
    std::thread controller([&] {
        for (uint8_t b : reply) {   // about 2 ms a byte: half a second in all
            pty.Send(Bytes{b});
            std::this_thread::sleep_for(2ms);
        }
    });
    uint8_t buf[TLX_READ_BUFFER_SIZE], ok = 0;
    uint16_t length = 0;
    const uint16_t result = lib.read(0, 1, nullptr, nullptr, &ok, buf, &length);
    // The controller is joined before the results are checked, so it no longer uses pty and reply
    // when the test ends.
    controller.join();
    EXPECT_EQ(result, TLX_OK);
    EXPECT_EQ(length, FRAME_MAX_DATA);
}

}  // namespace
