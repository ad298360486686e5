/*
 * Reads the collecting state from the start button's tag and builds captions like "name(type)".
 */
#include "TrendLinks.h"

bool IsCollecting(const TTrendLinks& links) { return Tag(links.startDrawingButton) == 1; }

std::string DeviceCaption(CDevice* device) { return device->GetName() + "(" + device->GetDeviceTypeStr() + ")"; }
