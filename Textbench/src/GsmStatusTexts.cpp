/*
 * Looks up the Finnish status line for a modem event number in a fixed table.
 */
#include "GsmStatusTexts.h"

namespace {

// The order is that of the event numbers; a new event needs its text at the matching place.
const char* const g_ModemStatusTexts[GSM_STATUS_TEXT_COUNT] = {
    "Modeemia alustetaan",                      // GSM_EVENT_INIT
    "",                                         // GSM_EVENT_PORT_OPEN
    "Modeemi kytketty",                         // GSM_EVENT_MODEM_FOUND
    "",                                         // GSM_EVENT_SIM_READY
    "Modeemi alustettu",                        // GSM_EVENT_READY
    "Viesti vastaanotettu modeemilta",          // GSM_EVENT_SMS_RECEIVED
    "Viestiä lähetetään modeemille",            // GSM_EVENT_SENDING
    "Viesti lähetetty modeemille",              // GSM_EVENT_SENT
    "Viestin lähetys epäonnistui modeemille",   // GSM_EVENT_SEND_FAILED
    "",                                         // GSM_EVENT_STOPPED
};

}  // namespace

std::string ModemStatusText(int event) {
    // Events count from 1, so event 5 reads entry 4; numbers outside the table give an empty text.
    if (event < 1 || event > GSM_STATUS_TEXT_COUNT) return "";
    return g_ModemStatusTexts[event - 1];
}
