/*
 * Runs TClientConnection against a FakeServer in the same process, whose handler turns each
 * request into the reply bytes to send back. Tests check both ends: what the client call returned
 * and wrote to its arguments, and which requests the server recorded. Two kinds of failure are
 * kept apart. A reply that reports failure or lacks data fails the call but leaves the connection
 * up, while a broken exchange also disconnects, and later calls fail without sending.
 * WinsockUseCount is expected back at 0 once a client is disconnected, so a test must not leave
 * one connected.
 */
#include "ClientConnection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "FakeServer.h"
#include "Sockets.h"
#include "TcpPair.h"
#include "platform/DebugOut.h"

namespace {

// A reply payload: bytes 0-3 of the request, the status, then data.
std::string Reply(const std::string& request, int status, const std::string& data = "") {
    // For a read of 0x012D the request is 00 03 01 2D; status 0 and data 01 make the payload 00 03
    // 01 2D 00 01, which is then framed.
    return Framed(request.substr(0, 4) + static_cast<char>(status) + data);
}

// The server is declared first because the client needs its port; destruction runs in reverse, so
// the client goes first. The constructor uses EXPECT since ASSERT returns from the function, which
// a constructor does not allow. Whatever a handler captures by reference has to outlive this
// object.
struct Connected {
    FakeServer server;
    TClientConnection client;
    explicit Connected(FakeServer::Handler h) : server(std::move(h)), client("127.0.0.1", server.Port()) {
        EXPECT_TRUE(client.ServerConnect());
    }
};

TEST(ClientConnection, NeverConnectedFailsAtOnceWithoutTraffic) {
    TClientConnection client("127.0.0.1", FreeTcpPort());
    char data[256] = {1};
    int length = 1;
    std::uint8_t command = 0;
    EXPECT_FALSE(client.IsServerConnection());
    EXPECT_FALSE(client.DeviceConnect(1));
    EXPECT_FALSE(client.DeviceDisconnect());
    EXPECT_FALSE(client.GetSNVT(0x012D, data, &length));
    EXPECT_FALSE(client.GetSNVTWithCmd(0x012D, &command, data, &length));
    EXPECT_FALSE(client.SetSNVT(1, data, 1));
    EXPECT_FALSE(client.GetDATA(1, data, &length));
    EXPECT_FALSE(client.SetDATA(1, data, 1));
    EXPECT_FALSE(client.ServerConnect());  // nobody listens
    // Disconnecting succeeds even though no connection was ever made, and the failed attempt above
    // leaves no use counted.
    EXPECT_TRUE(client.ServerDisconnect());
    EXPECT_EQ(WinsockUseCount(), 0);
}

TEST(ClientConnection, BuildsEachRequestLayout) {
    // One data byte goes with every reply because a read answered without data counts as failed.
    Connected c([](const std::string& r) { return Reply(r, 0, "\x01"); });
    char data[256] = "\x11\x22\x33";
    int length = 0;
    EXPECT_TRUE(c.client.DeviceConnect(200));
    EXPECT_TRUE(c.client.DeviceConnect(0));
    EXPECT_TRUE(c.client.DeviceDisconnect());
    EXPECT_TRUE(c.client.GetSNVT(0x012D, data, &length));
    EXPECT_TRUE(c.client.SetSNVT(0x0162, "\x11\x22\x33", 3));
    // For GetDATA the length works both ways: on entry it is the number of bytes to send from the
    // buffer, on return the number received. It is therefore set again before each call.
    length = 1;
    data[0] = 7;
    EXPECT_TRUE(c.client.GetDATA(DATA_MESSAGE_PENDING, data, &length));
    length = 0;
    EXPECT_TRUE(c.client.GetDATA(DATA_DEVICE_CONNECTED, data, &length));
    EXPECT_TRUE(c.client.SetDATA(9, "\x05", 1));
    // Byte 1 is the request code. Variable addresses and data numbers follow high byte first, so
    // 0x0162 becomes 01 62, while DeviceConnect puts its 200 in byte 2. A variable read ends after
    // four bytes; the other requests carry 0xFF before any data.
    const std::vector<std::string> expected = {
        Bytes({0, 1, 200, 0, 0xFF}),
        Bytes({0, 1, 0, 0, 0xFF}),
        Bytes({0, 2, 0, 0, 0xFF}),
        Bytes({0, 3, 0x01, 0x2D}),
        Bytes({0, 4, 0x01, 0x62, 0xFF, 0x11, 0x22, 0x33}),
        Bytes({0, 5, 0, 2, 0xFF, 7}),
        Bytes({0, 5, 0, 1, 0xFF}),
        Bytes({0, 6, 0, 9, 0xFF, 5}),
    };
    EXPECT_EQ(c.server.Requests(), expected);
}

TEST(ClientConnection, GetDataSendsAtMost250BytesAndNoneForANegativeLength) {
    Connected c([](const std::string& r) { return Reply(r, 0, "\x01"); });
    char data[300] = {};
    int length = 300;
    EXPECT_TRUE(c.client.GetDATA(3, data, &length));
    EXPECT_EQ(length, 1);
    EXPECT_EQ(data[0], 1);
    length = -4;
    EXPECT_TRUE(c.client.GetDATA(3, data, &length));
    ASSERT_TRUE(c.server.WaitRequests(2));
    // Four leading bytes, the 0xFF and 250 data bytes make 255; the negative length leaves just
    // the first five.
    EXPECT_EQ(c.server.Requests()[0].size(), 255u);
    EXPECT_EQ(c.server.Requests()[1].size(), 5u);
}

TEST(ClientConnection, ReadRepliesDecideByStatusAndLength) {
    struct Case {
        const char* what;
        std::string replyAfterHeader;  // status byte and data
        bool ok;
        int length;
    };
    const Case cases[] = {
        {"three data bytes", Bytes({0, 'a', 'b', 'c'}), true, 3},
        {"no data bytes", Bytes({0}), false, 0},
        {"failure status", Bytes({0xFF, 'a'}), false, 0},
        {"250 data bytes", Bytes({0}) + std::string(250, 'v'), true, 250},
    };
    for (const Case& k : cases) {
        Connected c([&](const std::string& r) { return Framed(r.substr(0, 4) + k.replyAfterHeader); });
        char data[256] = {};
        // Starts at -1 so that a successful call must have set it, even for the shortest data.
        int length = -1;
        EXPECT_EQ(c.client.GetSNVT(0x0001, data, &length), k.ok) << k.what;
        if (k.ok) {
            EXPECT_EQ(length, k.length) << k.what;
            EXPECT_EQ(std::string(data, length), k.replyAfterHeader.substr(1)) << k.what;
        }
        EXPECT_TRUE(c.client.IsServerConnection()) << k.what;
    }
}

TEST(ClientConnection, ReplyShorterThanItsStatusIsAFailure) {
    // Only the four echoed bytes come back, with no status. Unlike an empty reply, this leaves the
    // connection up.
    Connected c([](const std::string& r) { return Framed(r.substr(0, 4)); });
    EXPECT_FALSE(c.client.DeviceConnect(1));
    EXPECT_TRUE(c.client.IsServerConnection());
}

TEST(ClientConnection, GetSnvtWithCmdSplitsTheCommandByte) {
    Connected c([](const std::string& r) { return Reply(r, 0, Bytes({0xA1, 'x', 'y'})); });
    char data[256] = {};
    int length = 0;
    std::uint8_t command = 0;
    EXPECT_TRUE(c.client.GetSNVTWithCmd(0x0203, &command, data, &length));
    // The first data byte goes to the command and is not counted, so three bytes of data give a
    // length of 2.
    EXPECT_EQ(command, 0xA1);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(std::string(data, 2), "xy");
    EXPECT_EQ(c.server.Requests().at(0), Bytes({0, 7, 2, 3}));
}

TEST(ClientConnection, WriteLengthsOutsideTheLimitsFailWithoutSending) {
    Connected c([](const std::string& r) { return Reply(r, 0); });
    const std::string big(252, 'w');
    EXPECT_FALSE(c.client.SetSNVT(1, big.data(), 0));
    EXPECT_FALSE(c.client.SetSNVT(1, big.data(), 252));
    EXPECT_FALSE(c.client.SetDATA(1, big.data(), 0));
    EXPECT_FALSE(c.client.SetDATA(1, big.data(), 252));
    EXPECT_TRUE(c.client.SetSNVT(1, big.data(), 251));
    // Requests arrive in order on the connection, so a single recorded one of 256 bytes (5 + 251)
    // shows that the four rejected calls sent nothing.
    ASSERT_TRUE(c.server.WaitRequests(1));
    EXPECT_EQ(c.server.Requests().size(), 1u);
    EXPECT_EQ(c.server.Requests()[0].size(), 256u);
    EXPECT_TRUE(c.client.IsServerConnection());
}

TEST(ClientConnection, TransportFailuresDisconnectAndLaterRequestsFailAtOnce) {
    struct Case {
        const char* what;
        std::string reply;
    };
    // The first reply has 5 + 254 = 259 bytes, one more than the longest accepted below (5 + 253 =
    // 258). An empty string from the handler makes the server close the connection.
    const Case cases[] = {
        {"reply of 259 bytes", Framed(Bytes({0, 3, 0, 1, 0}) + std::string(254, 'x'))},
        {"empty reply", Framed("")},
        {"server closes", ""},
    };
    for (const Case& k : cases) {
        Connected c([&](const std::string&) { return k.reply; });
        char data[256];
        // A non-zero start makes it visible that the failed read resets the length.
        int length = 9;
        EXPECT_FALSE(c.client.GetSNVT(1, data, &length)) << k.what;
        EXPECT_EQ(length, 0) << k.what;
        EXPECT_FALSE(c.client.IsServerConnection()) << k.what;
        EXPECT_FALSE(c.client.DeviceConnect(1)) << k.what;
        // Still one request: the DeviceConnect above failed in the client and never reached the
        // server.
        EXPECT_EQ(c.server.Requests().size(), 1u) << k.what;
        EXPECT_EQ(WinsockUseCount(), 0) << k.what;
    }
}

// A server that takes a request and never answers: Abort from another
// thread ends the request at once as a transport failure.
TEST(ClientConnection, AbortEndsARequestThatGetsNoAnswer) {
    // Declared before the connection because the handler uses both flags and must not outlive
    // them.
    std::atomic<bool> release{false}, gaveUp{false};
    Connected c([&](const std::string&) {
        // Gives up after about 10 seconds (1000 waits of 10 ms), so the test ends even if Abort
        // has no effect.
        for (int i = 0; i < 1000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        gaveUp = !release;
        return std::string();   // closes the connection
    });
    std::thread aborter([&] {
        // Waiting for the request to arrive makes sure Abort meets a call already in progress.
        ASSERT_TRUE(c.server.WaitRequests(1));
        c.client.Abort();
    });
    char data[256];
    int length = 0;
    EXPECT_FALSE(c.client.GetSNVT(1, data, &length));
    // Had it waited, the server would have given up (and closed) first.
    EXPECT_FALSE(gaveUp) << "the request waited for the server";
    // Lets the handler return, so that the server need not sit out its full wait.
    release = true;
    aborter.join();
    EXPECT_FALSE(c.client.IsServerConnection());
    EXPECT_EQ(WinsockUseCount(), 0);
}

// The longest variable a controller frame carries comes through whole.
TEST(ClientConnection, ReplyWithTheLongestVariableIsAccepted) {
    Connected c([](const std::string& r) { return Reply(r, 0, std::string(253, 'q')); });
    char data[CLIENT_MAX_READ_DATA];
    int length = 0;
    EXPECT_TRUE(c.client.GetSNVT(1, data, &length));
    EXPECT_EQ(length, 253);
    EXPECT_EQ(std::string(data, 253), std::string(253, 'q'));
    EXPECT_TRUE(c.client.IsServerConnection());
}

TEST(ClientConnection, GetSnvtTracesBeginAndEnd) {
    std::vector<std::string> lines;
    platform::SetDebugCapture([&](const std::string& t) { lines.push_back(t); });
    {
        // Never connected: its read leaves a Begin line and no END line.
        TClientConnection idle("127.0.0.1", 1);
        char data[256];
        int length = 0;
        idle.GetSNVT(301, data, &length);
        Connected c([](const std::string& r) { return Reply(r, 0, "AB"); });
        c.client.GetSNVT(302, data, &length);
    }
    // The capture refers to the local vector, so it is removed before that goes out of scope.
    platform::SetDebugCapture({});
    auto has = [&](const std::string& s) {
        for (const auto& l : lines)
            if (l.find(s) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("ClientConnection.cpp @ "));
    EXPECT_TRUE(has("-> GetSNVT Begin DeviceAddr=301"));
    EXPECT_FALSE(has("GetSNVT END DeviceAddr=301"));
    EXPECT_TRUE(has("-> GetSNVT Begin DeviceAddr=302"));
    EXPECT_TRUE(has("-> GetSNVT END DeviceAddr=302,Data=AB"));
}

TEST(ClientConnection, ThreadsSharingOneObjectEachGetTheirOwnAnswers) {
    // The fake answers every read with the address it was asked for.
    Connected c([](const std::string& r) { return Reply(r, 0, r.substr(2, 2)); });
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Thread number in the high byte, round in the low one: thread 2, round 5 asks for
                // 0x0205 and expects 02 05. All 800 addresses differ, so an answer handed to the
                // wrong thread shows up.
                const int addr = (t << 8) | (i & 0xFF);
                char data[256];
                int length = 0;
                // The bytes are compared as unsigned; where char is signed, a low byte such as
                // 0xC7 (round 199) would otherwise turn negative and spoil the sum.
                if (!c.client.GetSNVT(addr, data, &length) || length != 2 ||
                    (static_cast<std::uint8_t>(data[0]) << 8 | static_cast<std::uint8_t>(data[1])) != addr)
                    ++wrong;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(ClientConnection, DestructorDisconnects) {
    FakeServer server([](const std::string& r) { return Reply(r, 0); });
    {
        TClientConnection client("", server.Port());
        ASSERT_TRUE(client.ServerConnect());
        // The second call succeeds without adding a use, so the count stays at 1 and the
        // destructor alone brings it back to 0.
        EXPECT_TRUE(client.ServerConnect());  // already connected
        EXPECT_EQ(WinsockUseCount(), 1);
    }
    EXPECT_EQ(WinsockUseCount(), 0);
}

}  // namespace
