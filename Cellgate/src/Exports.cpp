// The three exported functions.
#include <chrono>
#include <cstring>
#include <new>
#include <system_error>

#include "CellgateClock.h"
#include "CellgateState.h"
#include "FifoClass.h"
#include "GsmPort.h"
#include "Settings.h"

namespace cellgate {

uint32_t TickMs(sGsmPort* port) {
    const auto now = port->clock->SteadyNow().time_since_epoch();
    // The cast keeps the low 32 bits, so the count wraps after about 49.7 days. Waits compare
    // unsigned differences, which stay right across the wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void SleepMs(sGsmPort* port, uint32_t ms) { port->clock->SleepFor(std::chrono::milliseconds(ms)); }

void RaiseEvent(sGsmPort* port, int event, sGsmMessage* data) {
    if (port->callback) port->callback(port, event, data, data ? static_cast<int>(sizeof *data) : 0);
}

namespace {

// Reads at most size - 1 bytes, so a field without a terminator is cut and still ends in zero:
// number[20] keeps 19 characters.
void CopyField(char* to, size_t size, const char* from) {
    const size_t n = strnlen(from, size - 1);
    std::memcpy(to, from, n);
    to[n] = 0;
}

}  // namespace

sGsmPort* PortStartWithClock(const char* portSpec, int modemType, int debugPrint, const char* textPrefix,
                             TGsmCallback callback, const char* pin, const char* sca, platform::Clock& clock) {
    if (!portSpec || !callback) return nullptr;
    sGsmPort* port = new (std::nothrow) sGsmPort;
    if (!port) return nullptr;
    port->portSpec = portSpec;
    if (textPrefix) port->textPrefix = textPrefix;
    port->needsInit = 255;
    port->modemType = modemType;
    port->state = GSM_STATE_RUNNING;
    port->debugPrint = debugPrint;
    port->callback = callback;
    port->pin = pin ? pin : DefaultPin();
    port->sca = sca ? sca : DefaultSca();
    port->clock = &clock;
    // Needs the clock set just above, since TickMs reads through it.
    port->lastActivity = TickMs(port);

    FifoClass& fifo = TheFifo();
    // A damaged file still gives the queue of its intact messages.
    const int32_t loaded = fifo.LoadFromFile();
    // In these two cases the load has already put the intact messages in the queue; Init would
    // replace that table with an empty one. Other failures, such as a missing file, start empty.
    const bool salvaged = (loaded == FIFO_BAD_HEADER || loaded == FIFO_BAD_RECORD) && fifo.Ready();
    if (loaded != FIFO_OK && !salvaged) fifo.Init(kQueueCapacity);
    ResetSendSlot();
    try {
        // Started last, because the worker uses the port's fields and the queue at once.
        port->thread = std::thread(GsmThread, port);
    } catch (const std::system_error&) {
        delete port;
        return nullptr;
    }
    return port;
}

void ResetLibraryState() {
    TheFifo().Clear();
    ResetSendSlot();
}

}  // namespace cellgate

extern "C" {

sGsmPort* GSM_PortStart(const char* portSpec, int modemType, int debugPrint, const char* textPrefix,
                        TGsmCallback callback, const char* pin, const char* sca) {
    return cellgate::PortStartWithClock(portSpec, modemType, debugPrint, textPrefix, callback, pin, sca,
                                        platform::SystemClock());
}

int GSM_SendMessage(sGsmPort* /*handle*/, const sGsmMessage* message) {
    if (!message) return 0;
    sGsmMessage record{};
    cellgate::CopyField(record.text, sizeof record.text, message->text);
    cellgate::CopyField(record.number, sizeof record.number, message->number);
    cellgate::CopyField(record.reserved, sizeof record.reserved, message->reserved);
    cellgate::FifoClass& fifo = cellgate::TheFifo();
    fifo.Push(&record);
    // Saved on each call, so a queued message outlives a process that ends without GSM_PortStop.
    fifo.SaveToFile();
    return 0;
}

void GSM_PortStop(sGsmPort* handle) {
    if (!handle) return;
    uint8_t running = GSM_STATE_RUNNING;
    // Only a running port moves to stopping; any other state stays. StopAsked sees the change and
    // ends a running modem wait early.
    handle->state.compare_exchange_strong(running, GSM_STATE_STOPPING);
    // The worker uses the port and the queue, so both are left alone until it has ended.
    if (handle->thread.joinable()) handle->thread.join();
    cellgate::FifoClass& fifo = cellgate::TheFifo();
    // Memory is dropped only once the file holds the queue. Clear also frees the table, after
    // which SaveToFile writes nothing, so the saved file is not replaced by an empty one.
    if (fifo.SaveToFile() == cellgate::FIFO_OK) fifo.Clear();
    delete handle;
}

}  // extern "C"
