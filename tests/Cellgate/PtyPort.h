#pragma once
// A port record of the modem interface opened on a pseudo-terminal whose
// other end the test writes: the dialogue can be fed byte by byte.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "GsmPort.h"
#include "TestSupport.h"
#include "emulators/LineEndpoint.h"

namespace cellgate_test {

struct ReceivedLog {
    std::mutex mutex;
    std::vector<sGsmMessage> messages;
};
// The callback's arguments carry no fixture, so the log sits at namespace scope; inline makes it
// one object for all sources including this header.
inline ReceivedLog g_Received;

inline int RecordReceived(sGsmPort*, int event, void* data, int) {
    if (event == GSM_EVENT_SMS_RECEIVED) {
        std::lock_guard<std::mutex> lock(g_Received.mutex);
        g_Received.messages.push_back(*static_cast<sGsmMessage*>(data));
    }
    return 0;
}

class PtyPortTest : public ::testing::Test {
protected:
    static constexpr int kCom = 5;

    void SetUp() override {
        {
            std::lock_guard<std::mutex> lock(g_Received.mutex);
            g_Received.messages.clear();
        }
        std::string error;
        ASSERT_TRUE(line.OpenPty(&error)) << error;
        ASSERT_TRUE(line.PublishComLink(kCom, &error)) << error;
        port.clock = &platform::SystemClock();
        port.state = GSM_STATE_RUNNING;   // a started port: its waits run their course
        port.callback = RecordReceived;
        ASSERT_EQ(cellgate::SERCOM_OpenPort("COM5: baud=9600 data=8 parity=N stop=1", &port.serPort), 1);
    }
    void TearDown() override { cellgate::SERCOM_ClosePort(&port.serPort); }

    void Modem(const std::string& bytes) {
        ASSERT_TRUE(line.WriteAll(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    }
    // What the port sent to the modem.
    std::string Sent() {
        std::string out;
        uint8_t buffer[256];
        // The first read that returns zero or less ends the loop; bytes sent later wait for the
        // next call.
        for (long n; (n = line.ReadSome(buffer, sizeof buffer, std::chrono::milliseconds(50))) > 0;)
            out.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
        return out;
    }
    std::vector<sGsmMessage> Received() {
        std::lock_guard<std::mutex> lock(g_Received.mutex);
        return g_Received.messages;
    }

    // Declared first so the port folder is set before the line is built, and the old current
    // folder returns after the line is gone.
    PrivateFolder folder;
    emulators::LineEndpoint line;
    sGsmPort port;
};

}  // namespace cellgate_test
