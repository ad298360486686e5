/*
 * Tells callers, from the start button's tag and the online manager, whether the list of polled
 * points is locked.
 */
#include "TrendLinks.h"

#include "COnlineManager.h"

bool IsCollecting(const TTrendLinks& links) { return Tag(links.startDrawingButton) == 1; }

bool IsPollingListLocked(const TTrendLinks& links) {
    return IsCollecting(links) || (links.onlineManager && links.onlineManager->IsPollUnderWay());
}

std::string DeviceCaption(CDevice* device) { return device->GetName() + "(" + device->GetDeviceTypeStr() + ")"; }
