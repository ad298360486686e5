/*
 * Tests the socket layer from the bottom up: the process-wide use count, creating and destroying
 * sockets, sending and receiving framed messages, piecewise receiving, and the debug trace.
 * Message tests use the two connected ends of a TcpPair and look at raw bytes on one side. The use
 * count is shared by all tests in the process, so each one that raises it must bring it back to
 * zero. Trace texts are checked through a capture that lasts as long as its object.
 */
#include "Sockets.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Debug.h"
#include "FakeServer.h"
#include "FrameReceiver.h"
#include "TcpPair.h"
#include "platform/DebugOut.h"

namespace {

// The capture holds this object's address and is removed, not restored to an earlier one, in the
// destructor, so captures must follow one another and not overlap.
struct TraceCapture {
    std::vector<std::string> lines;
    TraceCapture() {
        platform::SetDebugCapture([this](const std::string& t) { lines.push_back(t); });
    }
    ~TraceCapture() { platform::SetDebugCapture({}); }
    bool Has(const std::string& part) const {
        for (const auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

void SendRaw(int fd, const std::string& bytes) {
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

TEST(UseCount, CountsUsersAndNeverGoesBelowZero) {
    ASSERT_EQ(WinsockUseCount(), 0);
    EXPECT_TRUE(InitWinsock());
    EXPECT_TRUE(InitWinsock());
    EXPECT_EQ(WinsockUseCount(), 2);
    EXPECT_TRUE(CleanupWinsock());
    EXPECT_TRUE(CleanupWinsock());
    EXPECT_EQ(WinsockUseCount(), 0);
    // One cleanup too many still reports success and leaves the count at zero.
    EXPECT_TRUE(CleanupWinsock());
    EXPECT_EQ(WinsockUseCount(), 0);
}

TEST(UseCount, RefusesTheUserBeyondEightBitsInsteadOfWrapping) {
    TraceCapture trace;
    // 255 is the largest count that fits in eight bits; one more must fail and leave 255, since
    // wrapping to 0 would lose all the users.
    for (int i = 0; i < 255; ++i) ASSERT_TRUE(InitWinsock());
    EXPECT_FALSE(InitWinsock());
    EXPECT_EQ(WinsockUseCount(), 255);
    EXPECT_TRUE(trace.Has("Error in initializing winsock!"));
    // Creating a socket takes a use as well, so at the limit it fails with its own trace.
    EXPECT_EQ(CreateClientSocket(1, ""), -1);
    EXPECT_TRUE(trace.Has("Error in initializing socket interface!"));
    // Gives back each use taken above; any left over would upset the counts in later tests.
    for (int i = 0; i < 255; ++i) CleanupWinsock();
    EXPECT_EQ(WinsockUseCount(), 0);
}

TEST(ClientSocket, EmptyHostIsTheLocalMachineAndDestroyReleasesTheCount) {
    FakeServer server([](const std::string&) { return std::string(); });
    TraceCapture trace;
    const int s = CreateClientSocket(server.Port(), "");
    ASSERT_NE(s, -1);
    EXPECT_EQ(WinsockUseCount(), 1);
    EXPECT_TRUE(trace.Has("Client socket was created succesfully..."));
    DestroyClientSocket(s);
    EXPECT_EQ(WinsockUseCount(), 0);
    EXPECT_TRUE(trace.Has("Client socket destroyed succesfully..."));
}

TEST(ClientSocket, FailuresGiveMinusOneWithTheirTraceAndKeepTheCount) {
    struct Case {
        int port;
        const char* host;
        const char* trace;
    };
    // 70000 does not fit in a 16-bit port and must end as a connect failure, not reach some other
    // port. Names under .invalid are reserved and do not resolve, which brings out the host error.
    const Case cases[] = {
        {FreeTcpPort(), "127.0.0.1", "Error in connecting to the server!"},
        {70000, "127.0.0.1", "Error in connecting to the server!"},
        {7600, "no-such-host.invalid", "Error, can't find host!"},
    };
    for (const Case& c : cases) {
        TraceCapture trace;
        EXPECT_EQ(CreateClientSocket(c.port, c.host), -1) << c.host << ":" << c.port;
        EXPECT_TRUE(trace.Has(c.trace)) << c.trace;
        // The use taken for a failed attempt has been given back.
        EXPECT_EQ(WinsockUseCount(), 0);
    }
}

TEST(ServerSocket, ListensOnEveryInterfaceAndRefusesATakenPort) {
    const int port = FreeTcpPort();
    const int s = CreateServerSocket(port);
    ASSERT_NE(s, -1);
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&bound), &len);
    EXPECT_EQ(bound.sin_addr.s_addr, htonl(INADDR_ANY));
    EXPECT_EQ(ntohs(bound.sin_port), port);
    // Nothing accepts this client; the system completes the connection in the listener's queue.
    const int client = CreateClientSocket(port, "localhost");
    EXPECT_NE(client, -1);

    TraceCapture trace;
    EXPECT_EQ(CreateServerSocket(port), -1);
    EXPECT_TRUE(trace.Has("Error in binding socket!"));
    // One use for the server and one for the client; the refused second server has left none
    // behind.
    EXPECT_EQ(WinsockUseCount(), 2);
    DestroyClientSocket(client);
    DestroyServerSocket(s);
    EXPECT_EQ(WinsockUseCount(), 0);
}

TEST(DestroySocket, MinusOneChangesNothingButTheTrace) {
    // Holds one use, so a destroy that wrongly lowered the count would show.
    ASSERT_TRUE(InitWinsock());
    TraceCapture trace;
    DestroyClientSocket(-1);
    DestroyServerSocket(-1);
    EXPECT_EQ(trace.lines.size(), 2u);
    EXPECT_TRUE(trace.Has("Invalid socket! Nothing to destroy."));
    EXPECT_EQ(WinsockUseCount(), 1);
    CleanupWinsock();
}

TEST(SendData, FramesThePayloadWithItsBigEndianLength) {
    TcpPair pair;
    const std::string payload(300, 'x');
    // The result counts the four length bytes too, so 300 gives 304. An empty message is just its
    // length, and its data pointer may be null.
    EXPECT_EQ(SendData(pair.a, payload.data(), 300), 304);
    EXPECT_EQ(SendData(pair.a, nullptr, 0), 4);
    char got[308];
    // Waits for both messages together, 304 + 4 = 308 bytes. The length 300 is 1 * 256 + 44, hence
    // the bytes 0, 0, 1, 44.
    ASSERT_EQ(::recv(pair.b, got, sizeof got, MSG_WAITALL), 308);
    EXPECT_EQ(std::string(got, 4), Bytes({0, 0, 1, 44}));
    EXPECT_EQ(std::string(got + 4, 300), payload);
    EXPECT_EQ(std::string(got + 304, 4), Bytes({0, 0, 0, 0}));
}

TEST(SendData, RejectsBadArgumentsAndSurvivesAClosedPeer) {
    TcpPair pair;
    EXPECT_EQ(SendData(-1, "a", 1), ERR_INVALID_SOCKET);
    EXPECT_EQ(SendData(pair.a, "a", -1), ERR_SOCKET_DATA_LENGTH);
    // The peer resets the connection; no SIGPIPE ends the test program.
    linger hard{1, 0};
    ::setsockopt(pair.b, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(pair.b);
    // The descriptor is closed already, so the pair must not keep its number.
    pair.b = -1;
    int result = 0;
    // A send may still succeed before the reset is noticed, so it is repeated until one fails, at
    // most 100 times.
    for (int i = 0; i < 100 && result >= 0; ++i) result = SendData(pair.a, "abc", 3);
    EXPECT_EQ(result, ERR_SOCKET_DISCONNECTED);
}

// The time limit covers the whole message: a peer that takes it piece by
// piece, slower than the limit allows, does not restart it. A peer that
// keeps up gets the whole message.
TEST(SendDataWithin, BoundsTheWholeMessageNotEachPiece) {
    TcpPair pair;
    // Small buffers keep the system from taking in much of the message by itself, so the sender
    // really has to wait for the reader.
    const int small = 4096;
    ::setsockopt(pair.a, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    ::setsockopt(pair.b, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    // 4 MiB is far more than the reader can take in time: at most 16384 bytes every 20 ms, or
    // about 245,000 bytes in the 300 ms allowed.
    const std::string big(4 << 20, 'z');
    std::atomic<bool> stop{false};
    std::atomic<long> taken{0};
    std::thread slowReader([&] {
        char chunk[16384];
        while (!stop) {
            // Does not block, so the loop gets back to the stop flag even when nothing has
            // arrived.
            const ssize_t n = ::recv(pair.b, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n > 0) taken += n;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    EXPECT_EQ(SendDataWithin(pair.a, big.data(), static_cast<int>(big.size()), 300), ERR_SOCKET_WRITE);
    stop = true;
    slowReader.join();
    // Shows that the time ran out although the peer was making progress, not because it stood
    // still.
    EXPECT_GT(taken.load(), 0) << "the peer was taking the message";

    TcpPair fresh;
    std::string got;
    std::thread reader([&] {
        got.resize(4 + 100000);
        ::recv(fresh.b, got.data(), got.size(), MSG_WAITALL);
    });
    const std::string payload(100000, 'y');
    EXPECT_EQ(SendDataWithin(fresh.a, payload.data(), 100000, 5000), 100004);
    // The string belongs to the reader thread until this join; comparing it earlier would be a
    // race.
    reader.join();
    EXPECT_EQ(got.substr(4), payload);
}

TEST(ReceiveData, LimitsLengthsAndClosedPeers) {
    struct Case {
        const char* what;
        std::string bytes;
        int limit;
        int expected;
    };
    // The limit counts payload bytes and is itself allowed. The four 0xFF bytes would be -1 as a
    // signed number, yet must be refused as too long. A length of zero gives the same code as a
    // closed peer.
    const Case cases[] = {
        {"length equal to the limit", Framed(std::string(10, 'a')), 10, 10},
        {"one byte over the limit", Framed(std::string(11, 'a')), 10, ERR_SOCKET_DATA_LENGTH},
        {"length of 4 GB", Bytes({0xFF, 0xFF, 0xFF, 0xFF}), 4095, ERR_SOCKET_DATA_LENGTH},
        {"empty message", Framed(""), 10, ERR_SOCKET_DISCONNECTED},
        {"closed before the length", "", 10, ERR_SOCKET_DISCONNECTED},
        {"closed in the payload", Bytes({0, 0, 0, 5}) + "ab", 10, ERR_SOCKET_DISCONNECTED},
    };
    for (const Case& c : cases) {
        TcpPair pair;
        if (!c.bytes.empty()) SendRaw(pair.a, c.bytes);
        // Bytes already sent can still be read after the close, so complete messages arrive and
        // cut ones end in a disconnect instead of a wait.
        pair.CloseA();
        char buffer[11 + 1];
        // The filler makes the terminating zero visible: after a 10-byte message, position 10 must
        // have changed from '#' to zero.
        std::fill(std::begin(buffer), std::end(buffer), '#');
        EXPECT_EQ(ReceiveData(pair.b, buffer, c.limit), c.expected) << c.what;
        if (c.expected > 0) {
            EXPECT_EQ(buffer[c.expected], '\0') << c.what;
        }
    }
    char buffer[4];
    EXPECT_EQ(ReceiveData(-1, buffer, 3), ERR_INVALID_SOCKET);
}

TEST(ReceiveData, WaitsForEveryByteOfAMessageSentInPieces) {
    TcpPair pair;
    const std::string message = Framed("hello world");
    std::thread sender([&] {
        for (char c : message) {
            ::send(pair.a, &c, 1, MSG_NOSIGNAL);
            // The 4 + 11 = 15 bytes go out one by one with pauses, so the receiver cannot count on
            // getting the length or the text in one read.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    char buffer[64];
    // The limit is one less than the buffer to leave room for the terminating zero.
    EXPECT_EQ(ReceiveData(pair.b, buffer, 63), 11);
    EXPECT_STREQ(buffer, "hello world");
    sender.join();
}

TEST(FrameReceiver, AssemblesPiecesWithoutWaitingAndStopsAtTheMessageEnd) {
    TcpPair pair;
    TFrameReceiver receiver(16);
    // Nothing has been sent yet: 0 means "no whole message so far", not a closed peer.
    EXPECT_EQ(receiver.ReadAvailable(pair.b), 0);
    EXPECT_FALSE(receiver.Begun());
    const std::string two = Framed("first") + Framed("second");
    // Half of the length field, which is enough for Begun to be true but not for a message.
    SendRaw(pair.a, two.substr(0, 2));
    pollfd p{pair.b, POLLIN, 0};
    ::poll(&p, 1, 1000);
    EXPECT_EQ(receiver.ReadAvailable(pair.b), 0);
    EXPECT_TRUE(receiver.Begun());
    SendRaw(pair.a, two.substr(2));
    int got = 0;
    // Tries a limited number of times, as the rest may not be there at the first read.
    for (int i = 0; i < 100 && got == 0; ++i) {
        ::poll(&p, 1, 50);
        got = receiver.ReadAvailable(pair.b);
    }
    ASSERT_EQ(got, 5);
    EXPECT_STREQ(receiver.Data(), "first");
    // Needed before the next message. The receiver stopped at the end of "first", so the second
    // one is still in the socket and comes out whole.
    receiver.Reset();
    EXPECT_EQ(receiver.ReadAvailable(pair.b), 6);
    EXPECT_STREQ(receiver.Data(), "second");
}

TEST(FrameReceiver, ReportsTheCodesOfTheBlockingReceive) {
    // With a limit of 16, a message of 17 is one too long. The last row sends nothing and just
    // closes.
    const std::pair<std::string, int> cases[] = {
        {Framed(std::string(17, 'a')), ERR_SOCKET_DATA_LENGTH},
        {Framed(""), ERR_SOCKET_DISCONNECTED},
        {"", ERR_SOCKET_DISCONNECTED},
    };
    for (const auto& [bytes, expected] : cases) {
        TcpPair pair;
        if (!bytes.empty()) SendRaw(pair.a, bytes);
        pair.CloseA();
        TFrameReceiver receiver(16);
        pollfd p{pair.b, POLLIN, 0};
        ::poll(&p, 1, 1000);
        EXPECT_EQ(receiver.ReadAvailable(pair.b), expected);
    }
}

TEST(DebugTrace, ShowsTheFileNameAndLineBeforeTheMessage) {
    // The name begins after the last slash, backslash or drive colon, so "D:Main.cpp" becomes
    // "Main.cpp"; a bare name stays as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"/work/src/ClientConnection.cpp", "ClientConnection.cpp @ 42 -> value 7 ok"},
        {"C:\\Projects\\Server\\Main.cpp", "Main.cpp @ 42 -> value 7 ok"},
        {"D:Main.cpp", "Main.cpp @ 42 -> value 7 ok"},
        {"plain.cpp", "plain.cpp @ 42 -> value 7 ok"},
    };
    for (const auto& [path, expected] : cases) {
        TraceCapture trace;
        DebugTrace(path, 42, "value %d %s", 7, "ok");
        ASSERT_EQ(trace.lines.size(), 1u);
        EXPECT_EQ(trace.lines[0], expected);
    }
    TraceCapture trace;
    // A message of 1000 characters must come through whole, not cut to some fixed buffer.
    const std::string longText(1000, 'z');
    DebugTrace("a/b.cpp", 1, "%s", longText.c_str());
    EXPECT_EQ(trace.lines.at(0), "b.cpp @ 1 -> " + longText);
}

}  // namespace
