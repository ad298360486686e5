#pragma once
// The pen of one measurement point and the flags that say what must be
// written to the drawing-settings file.
#include <cstdint>

constexpr int DS_NAME_CHANGED = 1;
constexpr int DS_UNIT_CHANGED = 2;
constexpr int DS_COLOR_CHANGED = 4;
constexpr int DS_POLLING_CHANGED = 8;
// The pen width, the pen style or the offset changed; the file always holds
// them for a saved point, so this only makes the point be saved.
constexpr int DS_PEN_CHANGED = 16;

// All zero when the point is created.
struct TDrawingSettings {
    int changeFlags = 0;           // OR of DS_*; non-zero: save the point, saving clears it
    double differenceArea = 0.0;   // dead band of the trend line
    std::uint8_t penWidth = 0;
    int penColor = 0;              // a TColor, 0x00BBGGRR; 0 = no colour of its own
    double shiftFactor = 0.0;      // offset added to the plotted values
    int seriesIndex = 0;           // the viewer's chart series, -1 while none; never stored
    int penStyle = 0;              // a TPenStyle
    bool hidden = false;           // never stored
    int indexInLog = 0;            // position in the polling list and column in a log file
};
