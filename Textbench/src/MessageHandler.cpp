/*
 * Exchanges message records with a device through variables read and written over the client
 * connection. Send waits for the device's incoming slot to become free and then writes the record;
 * Poll fetches a pending record and acknowledges it. A Poll that starts during a Send returns at
 * once because of m_Ready, and m_AckPending holds back the next fetch until the previous record's
 * slot has been released.
 */
#include "MessageHandler.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "ClientConnection.h"
#include "Debug.h"

namespace {

constexpr int kStatusTries = 3;
constexpr auto kBusyWait = std::chrono::milliseconds(1000);
constexpr auto kFreeWait = std::chrono::milliseconds(10);
constexpr int kNoAnswerAfter = 3;   // failed reads before the one that reports

// The device goes above the low 8 bits: device 2 and variable 5 give 0x205. A variable above 255
// would change the device part.
int Address(std::uint16_t device, int variable) { return (device << 8) | variable; }

// Clears m_Ready for the duration of a Send, on every path.
class NotReady {
public:
    explicit NotReady(std::atomic<bool>& ready) : m_Ready(ready) { m_Ready = false; }
    ~NotReady() { m_Ready = true; }

private:
    std::atomic<bool>& m_Ready;
};

}  // namespace

CMessageHandler::CMessageHandler(TClientConnection* client) : m_ClientConnection(client) {}

bool CMessageHandler::Send(TDeviceSms* record, std::uint16_t device) {
    NotReady busy(m_Ready);
    // Converts the caller's record in place, so its text is changed even when the send fails.
    ToDeviceAlphabet(*record);
    bool slotFree = false;
    // A failed status read counts as busy. Three busy tries take about 3 seconds and end in false;
    // a free slot gets a 10 ms pause before the write.
    for (int attempt = 0; attempt < kStatusTries && !slotFree; ++attempt) {
        char status[CLIENT_MAX_READ_DATA];
        int length = 0;
        slotFree = m_ClientConnection->GetSNVT(Address(device, SNVT_SMS_IN_STATUS), status, &length) &&
                   length >= 1 && static_cast<std::uint8_t>(status[0]) == SMS_SLOT_FREE;
        std::this_thread::sleep_for(slotFree ? kFreeWait : kBusyWait);
    }
    if (!slotFree) return false;
    return m_ClientConnection->SetSNVT(Address(device, SNVT_SMS_IN), reinterpret_cast<const char*>(record),
                                       sizeof(TDeviceSms));
}

int CMessageHandler::Poll(TDeviceSms* buffer, std::uint16_t device) {
    if (!m_Ready) return MSG_NONE;
    int result = MSG_NONE;
    const bool pending = m_ClientConnection->IsMessagePending(static_cast<std::uint8_t>(device & 0xFF));
    if (pending && !m_AckPending) {
        char reply[CLIENT_MAX_READ_DATA];
        int length = 0;
        if (!m_ClientConnection->GetSNVT(Address(device, SNVT_SMS_OUT), reply, &length)) {
            DEBUG_TRACE("GetSNVT: error");
            // The count before the increment is tested: failures 1 to 3 in a row return MSG_NONE,
            // and the fourth reports no answer and restarts the count.
            const std::uint8_t before = m_ReadErrors++;
            if (before >= kNoAnswerAfter) {
                m_ReadErrors = 0;
                return MSG_DEVICE_NO_ANSWER;
            }
            return MSG_NONE;
        }
        // A reply shorter than the record leaves the rest of the caller's buffer unchanged.
        std::memcpy(buffer, reply, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof(TDeviceSms)));
        FromDeviceAlphabet(*buffer);
        result = MSG_RECEIVED;
        m_AckPending = true;
    }
    if (m_AckPending) Acknowledge(device);
    m_ReadErrors = 0;
    return result;
}

void CMessageHandler::Acknowledge(std::uint16_t device) {
    const char ack = static_cast<char>(SMS_ACK);
    m_ClientConnection->SetSNVT(Address(device, SNVT_SMS_ACK), &ack, 1);
    const char free = static_cast<char>(SMS_SLOT_FREE);
    // Until this write succeeds, each later Poll that gets this far repeats both writes and
    // fetches nothing new.
    if (m_ClientConnection->SetSNVT(Address(device, SNVT_SMS_OUT_STATUS), &free, 1)) m_AckPending = false;
}

// A single mark near the start is dropped and does not count: "jatkuu abc" gives false, "jatkuu
// abc jatkuu" gives true with the second mark kept in rest.
bool IsContinued(const std::string& text, std::string* rest) {
    static const std::string kMark = "jatkuu";
    std::string left = text;
    const std::size_t p = left.find(kMark);
    // Positions counted from 1: a first mark at 1 to 99 is dropped.
    if (p != std::string::npos && p + 1 < 100) left.erase(p, kMark.size());
    const bool continued = left.find(kMark) != std::string::npos;
    if (rest) *rest = std::move(left);
    return continued;
}
