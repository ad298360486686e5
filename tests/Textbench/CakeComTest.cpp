// The serial-port component on a pseudo-terminal published as a COM port:
// opening, the ring and its events, the property writers, the modem-status
// events through a test source, the block timer, and the registry entry.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "CakeCom.h"
#include "ComponentRegistry.h"
#include "emulators/LineEndpoint.h"
#include "platform/ComPorts.h"
#include "testsupport/TempDir.h"
#include "testsupport/Waits.h"

using namespace std::chrono_literals;

namespace {

// What the component reported, from whichever thread.
struct Seen {
    std::mutex mutex;
    std::vector<quint32> charCounts;
    std::vector<quint32> errors;
    std::vector<std::pair<quint32, bool>> blocks;   // count, on the owner's thread
    int full = 0, rings = 0, carrierOn = 0, carrierOff = 0;
};

class CakeComTest : public ::testing::Test {
protected:
    static constexpr int kCom = 5;

    void SetUp() override {
        ::setenv(platform::kPortDirEnv, folder.Path().c_str(), 1);
        std::string error;
        ASSERT_TRUE(line.OpenPty(&error)) << error;
        ASSERT_TRUE(line.PublishComLink(kCom, &error)) << error;
        const auto owner = std::this_thread::get_id();
        QObject::connect(&com, &TCakeCom::OnReceiveChar, &com, [this](TCakeCom*, char, quint32 n) {
            std::lock_guard<std::mutex> lock(seen.mutex);
            seen.charCounts.push_back(n);
        }, Qt::DirectConnection);
        QObject::connect(&com, &TCakeCom::OnReceiveBufferFull, &com, [this](TCakeCom*) { Count(seen.full); },
                         Qt::DirectConnection);
        QObject::connect(&com, &TCakeCom::OnError, &com, [this](TCakeCom*, quint32 flags) {
            std::lock_guard<std::mutex> lock(seen.mutex);
            seen.errors.push_back(flags);
        }, Qt::DirectConnection);
        QObject::connect(&com, &TCakeCom::OnRing, &com, [this](TCakeCom*) { Count(seen.rings); }, Qt::DirectConnection);
        QObject::connect(&com, &TCakeCom::OnCarrierDetect, &com, [this](TCakeCom*) { Count(seen.carrierOn); },
                         Qt::DirectConnection);
        QObject::connect(&com, &TCakeCom::OnCarrierLost, &com, [this](TCakeCom*) { Count(seen.carrierOff); },
                         Qt::DirectConnection);
        QObject::connect(&com, &TCakeCom::OnReceiveBlock, &com, [this, owner](TCakeCom*, quint32 n) {
            std::lock_guard<std::mutex> lock(seen.mutex);
            seen.blocks.emplace_back(n, std::this_thread::get_id() == owner);
        });
        com.SetModemStatusSource([this](int, uint32_t& status) {
            status = modemStatus.load();
            ++statusPolls;
            return true;
        });
    }

    void Count(int& n) {
        std::lock_guard<std::mutex> lock(seen.mutex);
        ++n;
    }
    int Read(int& n) {
        std::lock_guard<std::mutex> lock(seen.mutex);
        return n;
    }
    void OpenPort() {
        com.SetComPort(TCakeCom::tptCom5);
        ASSERT_TRUE(com.IsOpen());
    }
    void Send(size_t count, char c = 'x') {
        const std::string bytes(count, c);
        ASSERT_TRUE(line.WriteAll(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    }
    bool WaitForBytes(uint32_t n) {
        return testsupport::WaitUntil([&] { return com.BytesInRxBuffer() == n; });
    }
    // Waits until the receive thread has begun `passes` more passes over the
    // modem status: whatever the passes before them reported has been reported.
    bool WaitForPasses(int passes) {
        const int until = statusPolls.load() + passes;
        return testsupport::WaitUntil([&] { return statusPolls.load() >= until; });
    }
    std::vector<std::pair<quint32, bool>> Blocks() {
        std::lock_guard<std::mutex> lock(seen.mutex);
        return seen.blocks;
    }

    testsupport::TempDir folder;
    emulators::LineEndpoint line;
    // Before the component: its receive thread writes them until it ends.
    Seen seen;
    std::atomic<uint32_t> modemStatus{0};
    std::atomic<int> statusPolls{0};
    TCakeCom com;
};

}  // namespace

TEST_F(CakeComTest, OpensOnlyAChosenPortThatExists) {
    EXPECT_TRUE(com.Open());   // tptNone: nothing to open
    EXPECT_FALSE(com.IsOpen());

    com.BeginLoading();   // while the form is loaded, nothing opens
    EXPECT_FALSE(com.Open());
    com.Loaded();
    EXPECT_FALSE(com.IsOpen());

    // No COM8 in the port folder and no such device: back to none, flag 2, OnError.
    ::setenv(platform::kPortDirEnv, (folder.Path() + "/none").c_str(), 1);
    ASSERT_TRUE(platform::PublishComLink(8, folder.Path() + "/missing-device"));
    com.SetComPort(TCakeCom::tptCom8);
    EXPECT_FALSE(com.IsOpen());
    EXPECT_EQ(com.GetComPort(), TCakeCom::tptNone);
    EXPECT_EQ(com.GetErrorFlags(), TCakeCom::kErrorOpen);
    EXPECT_NE(com.LastError(), 0u);
    EXPECT_EQ(seen.errors, std::vector<quint32>{TCakeCom::kErrorOpen});
    com.ClearErrorFlags();
    EXPECT_EQ(com.GetErrorFlags(), 0u);

    // Setting the port at run time opens it; writes reach the line.
    ::setenv(platform::kPortDirEnv, folder.Path().c_str(), 1);
    OpenPort();
    ASSERT_TRUE(com.Write("AT\r", 3));
    uint8_t got[8] = {};
    EXPECT_EQ(line.ReadSome(got, sizeof got, 2000ms), 3);
    EXPECT_TRUE(com.Close());
    EXPECT_FALSE(com.Write("AT\r", 3));
    EXPECT_FALSE(com.Read(got, 1));
    EXPECT_FALSE(com.ClearRxBuffer());
    EXPECT_TRUE(com.Close());   // closed already
}

TEST_F(CakeComTest, TheRingHoldsOneByteLessThanItsSize) {
    OpenPort();
    Send(512);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Read(seen.full) == 1; }));
    EXPECT_EQ(com.BytesInRxBuffer(), 511u);
    std::lock_guard<std::mutex> lock(seen.mutex);
    ASSERT_EQ(seen.charCounts.size(), 512u);
    EXPECT_EQ(seen.charCounts[0], 1u);
    EXPECT_EQ(seen.charCounts[510], 511u);
    EXPECT_EQ(seen.charCounts[511], 512u);   // the lost byte: the ring's size
}

TEST_F(CakeComTest, CountsStayExactAcrossTheRingsEndAndAShortReadEmptiesIt) {
    OpenPort();
    std::vector<char> buffer(400);
    Send(300, 'a');
    ASSERT_TRUE(WaitForBytes(300));
    ASSERT_TRUE(com.Read(buffer.data(), 300));
    Send(300, 'b');   // the write position wraps past the end of the 512 bytes
    ASSERT_TRUE(WaitForBytes(300));
    EXPECT_FALSE(com.Read(buffer.data(), 310));
    EXPECT_EQ(std::string(buffer.data(), 300), std::string(300, 'b'));
    EXPECT_EQ(com.BytesInRxBuffer(), 0u);

    Send(4);
    ASSERT_TRUE(WaitForBytes(4));
    EXPECT_TRUE(com.ClearRxBuffer());
    EXPECT_EQ(com.BytesInRxBuffer(), 0u);

    // A new ring size empties the ring and opens the port again.
    Send(5);
    ASSERT_TRUE(WaitForBytes(5));
    com.SetRxBufferSize(16);
    EXPECT_TRUE(com.IsOpen());
    EXPECT_EQ(com.BytesInRxBuffer(), 0u);
    Send(20);
    ASSERT_TRUE(WaitForBytes(15));
}

// A reopen starts the modem status afresh, so a carrier that is on is
// reported again: that shows each reopen.
TEST_F(CakeComTest, OnlyAChangedSettingReopensThePort) {
    modemStatus = TCakeCom::kCarrierOn;
    OpenPort();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Read(seen.carrierOn) == 1; }));
    com.SetBaudRate(TCakeCom::tbr9600);   // unchanged
    com.SetParity(TCakeCom::tpNone);
    ASSERT_TRUE(WaitForPasses(2));   // a reopen would have reported the carrier by now
    EXPECT_EQ(Read(seen.carrierOn), 1);
    com.SetBaudRate(TCakeCom::tbr19200);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Read(seen.carrierOn) == 2; }));
    EXPECT_TRUE(com.IsOpen());

    modemStatus = 0;
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Read(seen.carrierOff) == 1; }));

    // Four data bits: termios has no such size, so the settings fail (flag 1).
    com.SetDataBits(TCakeCom::tdb4);
    EXPECT_EQ(com.GetErrorFlags(), TCakeCom::kErrorSetup);
    EXPECT_EQ(com.LastError(), static_cast<quint32>(EINVAL));
    EXPECT_TRUE(com.IsOpen());   // the port stays open until Close
    EXPECT_TRUE(com.Close());
}

// Every speed of the table opens, those between the classic termios steps
// (14400, 56000, 128000, 256000) too.
TEST_F(CakeComTest, OpensAtEverySpeedOfItsTable) {
    OpenPort();
    for (int b = TCakeCom::tbr110; b <= TCakeCom::tbr256000; ++b) {
        com.SetBaudRate(static_cast<TCakeCom::TBaudRate>(b));
        EXPECT_TRUE(com.IsOpen()) << b;
        EXPECT_EQ(com.GetErrorFlags(), 0u) << "speed " << b;
    }
}

TEST(CakeComSettings, MapOntoTheLineSettings) {
    const struct {
        TCakeCom::TBaudRate baud;
        TCakeCom::TParity parity;
        TCakeCom::TDataBits data;
        TCakeCom::TStopBits stop;
        int expectBaud;
        platform::Parity expectParity;
        int expectData, expectStop;
    } cases[] = {
        {TCakeCom::tbr110, TCakeCom::tpNone, TCakeCom::tdb8, TCakeCom::tsb1, 110, platform::Parity::None, 8, 1},
        {TCakeCom::tbr9600, TCakeCom::tpSpace, TCakeCom::tdb7, TCakeCom::tsb2, 9600, platform::Parity::Space, 7, 2},
        {TCakeCom::tbr19200, TCakeCom::tpMark, TCakeCom::tdb5, TCakeCom::tsb1_5, 19200, platform::Parity::Mark, 5, 2},
        {TCakeCom::tbr38400, TCakeCom::tpOdd, TCakeCom::tdb6, TCakeCom::tsb1, 38400, platform::Parity::Odd, 6, 1},
        {TCakeCom::tbr256000, TCakeCom::tpEven, TCakeCom::tdb4, TCakeCom::tsb1, 256000, platform::Parity::Even, 4, 1},
    };
    for (const auto& c : cases) {
        const platform::LineSettings s = TCakeCom::LineSettingsOf(c.baud, c.parity, c.data, c.stop);
        EXPECT_EQ(s.baud, c.expectBaud);
        EXPECT_EQ(s.parity, c.expectParity);
        EXPECT_EQ(s.dataBits, c.expectData);
        EXPECT_EQ(s.stopBits, c.expectStop);
        EXPECT_FALSE(s.rtsCts);
    }
}

TEST_F(CakeComTest, RingComesOnEveryPassWhileItIsOn) {
    OpenPort();
    modemStatus = TCakeCom::kRingOn;
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Read(seen.rings) >= 5; }));
    modemStatus = 0;
    ASSERT_TRUE(WaitForPasses(1));   // the pass that may have read the ring is over
    const int rings = Read(seen.rings);
    ASSERT_TRUE(WaitForPasses(2));
    EXPECT_EQ(Read(seen.rings), rings);
    EXPECT_EQ(Read(seen.carrierOn), 0);
}

// The block timer runs from the first byte it has not yet reported: input
// that never pauses for BlockTimeout does not hold the blocks back. Bytes go
// out far more often than the timeout, so a loaded machine keeps the gaps
// short; nothing here depends on how late the timer fires.
TEST_F(CakeComTest, BlocksComeBlockTimeoutAfterTheirFirstByte) {
    com.SetBlockTimeout(300);
    OpenPort();
    quint32 sent = 0;
    auto sendUntil = [&](size_t blocks) {
        while (Blocks().size() < blocks && sent < 500) {   // 500 bytes: more than 5 s of input
            Send(1);
            ++sent;
            testsupport::WaitUntil([&] { return Blocks().size() >= blocks; }, 10);
        }
    };
    sendUntil(1);
    ASSERT_EQ(Blocks().size(), 1u) << "no block while the input went on";
    const quint32 first = Blocks()[0].first;
    EXPECT_GT(first, 1u);   // the bytes of the timeout's span, not the first alone
    sendUntil(2);
    ASSERT_EQ(Blocks().size(), 2u);
    EXPECT_GT(Blocks()[1].first, first);   // the bytes are still waiting, with the new ones

    // When the input ends, a last block reports every byte.
    const quint32 total = sent;
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Blocks().back().first == total; }));
    for (const auto& [count, onOwner] : Blocks()) EXPECT_TRUE(onOwner);
}

TEST(CakeComRegistry, RegistersUnderTarvix) {
    CakeCom::Register();
    const auto classes = textbench::RegisteredComponents();
    ASSERT_EQ(classes.size(), 1u);
    EXPECT_EQ(classes[0].page, "Tarvix");
    EXPECT_EQ(classes[0].className, "TCakeCom");
    QObject owner;
    QObject* made = textbench::CreateComponent("TCakeCom", &owner);
    ASSERT_NE(qobject_cast<TCakeCom*>(made), nullptr);
    EXPECT_EQ(made->parent(), &owner);
    EXPECT_EQ(made->property("RxBufferSize").toInt(), 512);
    EXPECT_EQ(made->property("ComPort").value<TCakeCom::TComPort>(), TCakeCom::tptNone);
    EXPECT_EQ(textbench::CreateComponent("TNoSuch", &owner), nullptr);
}
