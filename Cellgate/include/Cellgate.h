#pragma once
// Cellgate: text messages through a GSM modem on a serial port.
//
// GSM_PortStart opens a port and starts its worker thread, which initialises
// the modem, reports incoming messages and sends the queued ones. Messages
// handed to GSM_SendMessage wait in a queue that survives in the file
// "SMSModem.ffo" of the current folder. Every event reaches the caller's
// callback on the worker thread.
//
// Texts in sGsmMessage are Latin-1 on the caller's side (the caller converts
// from and to UTF-8); the data of GSM_EVENT_SENT and GSM_EVENT_SEND_FAILED
// holds the text as sent, in GSM alphabet positions.
#include <stdint.h>

#if defined(__GNUC__)
#define CELLGATE_API __attribute__((visibility("default")))
#else
#define CELLGATE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
    GSM_EVENT_INIT = 1,          // an initialisation attempt starts
    GSM_EVENT_PORT_OPEN = 2,     // the serial port was opened by this attempt
    GSM_EVENT_MODEM_FOUND = 3,   // the modem answered "AT"
    GSM_EVENT_SIM_READY = 4,     // the SIM needs no PIN or accepted it
    GSM_EVENT_READY = 5,         // the modem is initialised
    GSM_EVENT_SMS_RECEIVED = 6,  // data: the received message
    GSM_EVENT_SENDING = 7,       // a send attempt starts
    GSM_EVENT_SENT = 8,          // data: the message as sent
    GSM_EVENT_SEND_FAILED = 9,   // data: the message as sent
    GSM_EVENT_STOPPED = 10       // the worker has ended
};

enum {
    GSM_MODEM_FALCOM_A2 = 0,
    GSM_MODEM_SIEMENS_M20 = 1,
    GSM_MODEM_ERICSSON_GM12 = 2
};

// One text message; each field zero-terminated.
typedef struct sGsmMessage {
    char number[20];     // international format, at most 19 characters
    char text[162];      // at most 161 characters
    char reserved[96];   // carried through the queue unchanged
} sGsmMessage;

typedef struct sGsmPort sGsmPort;

// Called on the port's worker thread; data is valid only during the call.
// The return value is ignored. It must not call GSM_PortStop.
typedef int (*TGsmCallback)(sGsmPort* handle, int event, void* data, int length);

// portSpec such as "COM3: baud=9600 data=8 parity=N stop=1", optionally
// followed by "/rts" or "/leave". textPrefix, pin and sca may be null (pin
// and sca then take the defaults of the library's settings file). Returns
// the handle, or null when the port cannot be created.
CELLGATE_API sGsmPort* GSM_PortStart(const char* portSpec, int modemType, int debugPrint,
                                     const char* textPrefix, TGsmCallback callback,
                                     const char* pin, const char* sca);
// Queues a copy of the message; the worker sends it when the modem is ready.
// Always returns 0; the handle is not used.
CELLGATE_API int GSM_SendMessage(sGsmPort* handle, const sGsmMessage* message);
// Stops the worker, waits for it, saves the queue and frees the port.
CELLGATE_API void GSM_PortStop(sGsmPort* handle);

#ifdef __cplusplus
}
static_assert(sizeof(sGsmMessage) == 278, "sGsmMessage is 278 bytes in the queue file");
#endif
