#pragma once
// The hand-over of each polling cycle to the log writer while collecting to
// a file. A cycle the log does not take (a full disk, a copy that could not
// be made) does not stop the drawing: status panel 4 says that logging has
// stopped, one message tells the operator, and every later cycle tries the
// log again, reopening it when it closed, until it takes one.
#include <string>

#include "MeasData.h"

class CLog;
class QLabel;
class QObject;

class TLogHandOver {
public:
    // Messages are shown from context's event queue, after the cycle's
    // handler has returned, so the drawing goes on while one is open.
    explicit TLogHandOver(QObject* context) : m_Context(context) {}

    // The writer that gets every cycle while collecting to a file; not owned, may be null.
    void SetWriter(CLog* writer);
    // Status-bar panel 4, "Lokitiedosto:%s"; may be null.
    void SetStatusPanel(QLabel* panel) { m_Panel = panel; }
    // Collection began writing the open writer to file; an earlier failure is forgotten.
    void Started(const std::string& file);
    // Collection stopped.
    void Stopped();
    // One cycle, in the order of the log's header points.
    void Write(const TMeasDataList& values);
    // The last cycle was not logged.
    bool Failing() const { return m_Failing; }

private:
    void ShowWriting();
    void ShowStopped(const std::string& reason);

    QObject* m_Context;
    CLog* m_Writer = nullptr;
    QLabel* m_Panel = nullptr;
    std::string m_File;
    bool m_Collecting = false;
    bool m_Failing = false;
};
