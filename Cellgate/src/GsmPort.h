#pragma once
// The state record of an open GSM port and what the worker and the modem
// dialogue share of it. Only the port's worker thread touches the record,
// except `state`, which GSM_PortStop writes too.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "Cellgate.h"
#include "SerialLayer.h"
#include "platform/Clock.h"

enum : uint8_t { GSM_STATE_STOPPED = 0, GSM_STATE_STOPPING = 1, GSM_STATE_RUNNING = 2 };
enum : uint8_t { GSM_OUT_NONE = 0, GSM_OUT_LOADED = 1, GSM_OUT_LOADING = 2 };

constexpr int kResponseSize = 5120;

struct sGsmPort {
    TGsmCallback callback = nullptr;
    std::atomic<uint8_t> state{GSM_STATE_STOPPED};
    uint32_t threadId = 0;
    std::thread thread;
    // Held whole, not in fixed-size fields, so that a long PIN is sent
    // complete and no field can run into the next.
    std::string portSpec;
    cellgate::sSerPort serPort;
    int modemType = 0;
    int needsInit = 255;
    int debugPrint = 0;
    char response[kResponseSize] = {};
    int responseLength = 0;
    sGsmMessage received = {};
    sGsmMessage outgoing = {};
    uint32_t receivedCount = 0;
    uint32_t sentCount = 0;
    uint32_t failedCount = 0;
    uint32_t lastActivity = 0;
    uint8_t outgoingState = GSM_OUT_NONE;
    uint8_t resetRequested = 0;
    std::string sca;
    std::string pin;
    std::string textPrefix;

    platform::Clock* clock = nullptr;
    int sendFailures = 0;      // failed attempts in a row of the loaded message
    bool pinRefused = false;   // the SIM said ERROR to the PIN: never send it again
    bool answerPending = false; // the last wait ended on a text that may not end its answer
    // The modem answered "+CMGS:" to the loaded message's Ctrl-Z: it has
    // taken the message, whatever comes of the rest of its answer.
    bool sendAccepted = false;
    bool stopSequence = false;  // the worker's own stop commands run: waits are not cut short
};

namespace cellgate {

uint32_t TickMs(sGsmPort* port);
void SleepMs(sGsmPort* port, uint32_t ms);
void RaiseEvent(sGsmPort* port, int event, sGsmMessage* data = nullptr);

// Developer traces on standard output: always, or only with debugPrint.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DebugTrace(sGsmPort* port, const char* format, ...) __attribute__((format(printf, 2, 3)));

// True once GSM_PortStop asked the worker to end: a wait for the modem
// ends at once then (the stop sequence's own commands excepted).
bool StopAsked(const sGsmPort* port);

// The modem dialogue.
int WaitForResponse(sGsmPort* port, const char* command, const char* expected, const char* errorText,
                    uint32_t timeoutMs);
int InitModem(sGsmPort* port);
int SendSms(sGsmPort* port);

// The worker.
void GsmThread(sGsmPort* port);
void ResetSendSlot();

}  // namespace cellgate
