#pragma once
// One sample of one measurement point, and the list a poll hands out.
#include <vector>

struct TMeasData {
    double value = 0.0;   // already divided by the point's divisor; a digital point reads 10 or 0
    double time = 0.0;    // local time of the sample: days since 30 December 1899 (TDateTime)
    bool error = false;   // the reading failed; value then means nothing
};

using TMeasDataList = std::vector<TMeasData*>;
