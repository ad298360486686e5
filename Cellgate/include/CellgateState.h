#pragma once
// Drops what the library holds in memory (the queue and the send slot)
// without touching the queue file, leaving it as a fresh program start finds
// it. Only while no port is started; for test programs that start many ports
// in one process.
#include "Cellgate.h"

namespace cellgate {

CELLGATE_API void ResetLibraryState();

}  // namespace cellgate
