// The port's worker: initialise the modem, listen, and send the queue's
// messages one by one.
#include <algorithm>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "FifoClass.h"
#include "GsmAlphabet.h"
#include "GsmPort.h"

namespace cellgate {
namespace {

// Two hours: 2 * 60 * 60 * 1000 ms.
constexpr uint32_t kInactivityResetMs = 7200000;

// The library's one send slot: the queue's head while it is being sent.
sGsmMessage g_SendBuffer;
// Stays true between the two attempts at one message, so that TakeNextMessage does not load the
// head again over it.
bool g_MessageLoaded = false;

// The records come from a file, so the last byte of each field is forced to zero to keep string
// functions inside it.
void Terminate(sGsmMessage& m) {
    m.number[sizeof m.number - 1] = 0;
    m.text[sizeof m.text - 1] = 0;
    m.reserved[sizeof m.reserved - 1] = 0;
}

void LoadOutgoing(sGsmPort* p) {
    if (p->outgoingState != GSM_OUT_NONE) return;
    p->outgoingState = GSM_OUT_LOADING;
    p->outgoing = g_SendBuffer;
    ToGsmAlphabet(p->outgoing.text, sizeof p->outgoing.text);
    p->outgoingState = GSM_OUT_LOADED;
    g_MessageLoaded = true;
}

bool TakeNextMessage(sGsmPort* p) {
    if (g_MessageLoaded) return true;
    FifoClass& fifo = TheFifo();
    if (fifo.Count() == 0) return false;
    std::vector<uint8_t> data;
    uint32_t length = 0;
    if (fifo.Peek(data, length) != FIFO_OK) return false;
    sGsmMessage head{};
    std::memcpy(&head, data.data(), std::min<size_t>(data.size(), sizeof head));
    Terminate(head);
    if (head.number[0] == 0) {
        // Nowhere to send it: it leaves the queue at once so that it does not
        // hold back the messages behind it.
        p->outgoing = head;
        ToGsmAlphabet(p->outgoing.text, sizeof p->outgoing.text);
        fifo.DeleteLast();
        fifo.SaveToFile();
        ++p->failedCount;
        RaiseEvent(p, GSM_EVENT_SEND_FAILED, &p->outgoing);
        return false;
    }
    g_SendBuffer = head;
    LoadOutgoing(p);
    return g_MessageLoaded;
}

void HoldBreak(sGsmPort* p) {
    SERCOM_SetBreak(&p->serPort, true);
    SleepMs(p, 500);
    SERCOM_SetBreak(&p->serPort, false);
}

// The modem has the loaded message: it leaves the queue, and the file, before
// anything else happens (an event, a stop, a kill), so it is never sent twice.
void Sent(sGsmPort* p) {
    FifoClass& fifo = TheFifo();
    fifo.DeleteLast();
    fifo.SaveToFile();
    g_MessageLoaded = false;
    p->sendAccepted = false;
    ++p->sentCount;
    p->sendFailures = 0;
    p->outgoingState = GSM_OUT_NONE;
    p->lastActivity = TickMs(p);
    RaiseEvent(p, GSM_EVENT_SENT, &p->outgoing);
}

void Send(sGsmPort* p) {
    if (p->outgoingState != GSM_OUT_LOADED) return;
    // A "+CMGS:" that came late, after the send had been given up, still
    // means the modem took it.
    if (p->sendAccepted || SendSms(p)) {
        Sent(p);
        return;
    }
    if (StopAsked(p)) return;   // abandoned: it stays loaded and queued, and the stop reports it
    p->needsInit = 255;
    if (++p->sendFailures < 2) return;
    ++p->failedCount;
    p->sendFailures = 0;
    p->outgoingState = GSM_OUT_NONE;
    p->sendAccepted = false;
    RaiseEvent(p, GSM_EVENT_SEND_FAILED, &p->outgoing);
    g_MessageLoaded = false;
}

void Pass(sGsmPort* p) {
    // Unsigned subtraction survives the wrap of the tick counter: from 4294967000 to 704 gives
    // 1000 ms.
    if (TickMs(p) - p->lastActivity > kInactivityResetMs) {
        Trace("AUTO-RESET after two hour inactivity\r\n");
        p->resetRequested = 1;
    }
    if (p->serPort.lost) {
        Trace("Serial port lost, opening it again\r\n");
        p->resetRequested = 1;
    }
    // The break comes before the close because SERCOM_SetBreak does nothing on a closed port.
    // Closing also clears `lost`, so that the next pass does not ask for another reset.
    if (p->resetRequested) {
        p->needsInit = 255;
        HoldBreak(p);
        SERCOM_ClosePort(&p->serPort);
        SleepMs(p, 200);
        p->resetRequested = 0;
    }
    if (!InitModem(p)) return;
    if (!TakeNextMessage(p)) {
        WaitForResponse(p, nullptr, nullptr, nullptr, 200);
        return;
    }
    Send(p);
}

}  // namespace

void ResetSendSlot() {
    std::memset(&g_SendBuffer, 0, sizeof g_SendBuffer);
    g_MessageLoaded = false;
}

void GsmThread(sGsmPort* p) {
    p->threadId = static_cast<uint32_t>(::gettid());
    while (p->state.load() == GSM_STATE_RUNNING) {
        Pass(p);
        SleepMs(p, 1);
    }
    p->stopSequence = true;
    if (p->outgoingState != GSM_OUT_NONE && p->sendAccepted) {
        Sent(p);
    } else if (p->outgoingState != GSM_OUT_NONE) {
        RaiseEvent(p, GSM_EVENT_SEND_FAILED, &p->outgoing);   // it stays queued
        p->outgoingState = GSM_OUT_NONE;
    }
    // The send slot must not outlive the port: the next start loads the head anew.
    ResetSendSlot();
    if (p->serPort.isOpen) {
        WaitForResponse(p, "AT+CNMI=0,0,0,0\r", "OK\r", "ERROR", 1500);
        HoldBreak(p);
        SERCOM_ClosePort(&p->serPort);
    }
    p->state.store(GSM_STATE_STOPPED);
    RaiseEvent(p, GSM_EVENT_STOPPED);
}

}  // namespace cellgate
