#pragma once
// Hands a message record to a controller and fetches and acknowledges its
// answers, through the message variables of the controller behind the
// connection server. Send runs on the GUI thread, Poll on the reader thread;
// the client object serialises their requests.
#include <atomic>
#include <cstdint>
#include <string>

#include "DeviceSms.h"

class TClientConnection;

// Results of Poll and events of the reader.
constexpr int MSG_NONE = 0;
constexpr int MSG_RECEIVED = 7;
constexpr int MSG_DEVICE_NO_ANSWER = 9;

// Message variables of a controller (the low byte of a device address).
constexpr int SNVT_SMS_ACK = 0x37;
constexpr int SNVT_SMS_OUT_STATUS = 0x60;
constexpr int SNVT_SMS_IN_STATUS = 0x61;
constexpr int SNVT_SMS_IN = 0x62;
constexpr int SNVT_SMS_OUT = 0x63;
constexpr std::uint8_t SMS_SLOT_FREE = 0xFF;
constexpr std::uint8_t SMS_ACK = 0xFE;

class CMessageHandler {
public:
    // The client is not owned.
    explicit CMessageHandler(TClientConnection* client);

    // Translates the record's text in place and writes the record when the
    // controller's incoming slot reads free (three reads, 1 s apart).
    bool Send(TDeviceSms* record, std::uint16_t device);
    // MSG_NONE, MSG_RECEIVED (the answer, translated, in buffer) or
    // MSG_DEVICE_NO_ANSWER (the fourth failed answer read in a row).
    int Poll(TDeviceSms* buffer, std::uint16_t device);
    // Marks the fetched answer as taken and frees the controller's outgoing
    // slot; retried by every later Poll until the slot write succeeds.
    void Acknowledge(std::uint16_t device);

private:
    TClientConnection* m_ClientConnection;
    std::atomic<bool> m_Ready{true};   // false while Send runs
    bool m_AckPending = false;         // reader thread only
    std::uint8_t m_ReadErrors = 0;     // consecutive failed answer reads; reader thread only
};

// The continuation test: a single "jatkuu" among the first 99 characters is
// dropped, one that begins at character 100 or later, or a second one, marks
// an answer that goes on in a further message. The text (Latin-1 or ASCII)
// left after the drop goes to *rest when given.
bool IsContinued(const std::string& text, std::string* rest = nullptr);
