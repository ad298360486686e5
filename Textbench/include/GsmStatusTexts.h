#pragma once
// The status-bar texts of the GSM modem's events 1 to 10; "" leaves the
// panel as it is.
#include <string>

constexpr int GSM_STATUS_TEXT_COUNT = 10;

// The text of event e (1 to 10); "" for every other value.
std::string ModemStatusText(int event);
