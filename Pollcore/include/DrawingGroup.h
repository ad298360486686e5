#pragma once
// One drawing group of a device.
#include <vector>

struct TDrawingGroup {
    int id = 0;
    char name[128] = {};   // zero-terminated UTF-8, at most 127 bytes
};

using TDrawingGroupList = std::vector<TDrawingGroup*>;
