#pragma once
// Framing and loopback plumbing of the client's tests, from the shared support.
#include "testsupport/Ports.h"
#include "testsupport/Wire.h"

using testsupport::Bytes;
using testsupport::ConnectLoopback;
using testsupport::Framed;
using testsupport::FreeTcpPort;
using testsupport::ListenLoopback;
