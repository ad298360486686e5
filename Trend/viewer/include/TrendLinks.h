#pragma once
// The main window's members that its chart, point lists and collection
// share. The window owns them; the parts hold these references, so every
// part sees the one current value (the drawn points change when a log file
// is shown, the connection appears at start-up).
#include <string>
#include <vector>

#include "BaseOnlineConnection.h"
#include "platform/FormHelpers.h"

class COnlineManager;
class QCPGraph;
class QCustomPlot;
class QObject;

struct TTrendLinks {
    QCustomPlot* chart;
    std::vector<QCPGraph*>& series;       // one line series per pen
    TMeasPointList*& points;              // the drawn points; may be null
    TDeviceList*& deviceList;             // the connection's devices; may be null
    CBaseOnlineConnection*& connection;   // may be null
    COnlineManager*& onlineManager;       // may be null
    int& maxPointsPerPen;
    QObject* startDrawingButton;          // its Tag is 1 while collecting
};

using platform::SetTag;
using platform::Tag;

// Collecting: the collection button's Tag is 1.
bool IsCollecting(const TTrendLinks& links);
// Collecting, or a poll that outlived the stop not yet handed over: the
// polling list and the devices must not change.
bool IsPollingListLocked(const TTrendLinks& links);

// A device as the lists and the log header name it: "name(model)".
std::string DeviceCaption(CDevice* device);
