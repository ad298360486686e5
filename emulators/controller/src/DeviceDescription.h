#pragma once
// Reads a device description file: groups under the root, points under the
// groups, read by position as the system's own reader does.
#include <string>
#include <vector>

#include "emulators/ControllerEmulator.h"

namespace emulators {

struct DeviceDescription {
    std::vector<PointInfo> points;   // file order
};

// False with the reason when the file is missing, does not parse, or has a
// point or group whose integers are not integers.
bool ReadDeviceDescription(const std::string& path, DeviceDescription& out, std::string* error);

}  // namespace emulators
