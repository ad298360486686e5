#pragma once
// Starts a port whose waits (the settle time, the inactivity reset, the
// dialogue's time-outs) run on the given clock instead of the system clock,
// so that tests can move time on. Otherwise the same as GSM_PortStart. The
// clock must outlive the port.
#include "Cellgate.h"
#include "platform/Clock.h"

namespace cellgate {

CELLGATE_API sGsmPort* PortStartWithClock(const char* portSpec, int modemType, int debugPrint,
                                          const char* textPrefix, TGsmCallback callback, const char* pin,
                                          const char* sca, platform::Clock& clock);

}  // namespace cellgate
