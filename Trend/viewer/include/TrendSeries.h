#pragma once
// The chart's line series and the intake of samples into them: the values
// of one polling cycle, the dead band and offset, the point limit, the time
// axis that follows the newest sample, statistics, the answer counters, the
// hand-over of the cycle to the log writer, and the map from each second to
// the sample drawn there (for the value cursor).
#include <QColor>

#include <array>
#include <cstdint>
#include "CursorIndexMap.h"
#include "LogHandOver.h"
#include "TrendLinks.h"
#include "ValueRanges.h"
#include "platform/DateTime.h"

class CLog;
class QLabel;

constexpr int POINT_DROP_COUNT = 10;        // oldest points dropped at once from a full series
constexpr double AXIS_FOLLOW_MARGIN = 10.0; // seconds between the newest sample and the right edge

// Pen colours for points without a colour of their own, by series index;
// index 15 and above get pure blue. TColor values (0x00BBGGRR).
extern const std::array<int, 15> DEFAULT_PEN_COLORS;
int DefaultPenColor(int index);
QColor FromTColor(int color);

// Packs the local calendar fields of a date-time to the second:
// (year - 2000) << 26 | month << 22 | day << 17 | hour << 12 | minute << 6 | second.
int MakeTimeKey(platform::TDateTime dt);

class TTrendSeries {
public:
    explicit TTrendSeries(TTrendLinks links);

    // Where the answer counters are shown (status-bar panels 2 and 3).
    void SetAnswerPanels(QLabel* faulty, QLabel* accepted);
    void ShowAnswerCounters();
    // The writer that gets every cycle while it is open; not owned, may be null.
    void SetLogWriter(CLog* writer) { m_Log.SetWriter(writer); }
    // The hand-over of each cycle to the log writer, with its failure handling.
    TLogHandOver& LogHandOver() { return m_Log; }
    void SetLogViewMode(bool shown) { m_LogViewMode = shown; }
    bool LogViewMode() const { return m_LogViewMode; }
    // Whether point markers are drawn on the series ([View] SeriesPoints).
    void SetMarkersShown(bool shown);
    // An automatic value axis spans the values of the shown series after every cycle.
    void SetValueAxisAutomatic(bool automatic);

    // One polling cycle, in the order of the drawn points; one queued redraw.
    void HandleOnlineMeasValues(int, TMeasDataList* values);
    // Adds one sample to the point's series; dropped tells whether oldest points were removed.
    void AddMeasValue(const TMeasData& sample, CMeasurePoint* point, bool* dropped = nullptr);
    // The next sample added starts a cycle (counts it and fills the cursor map).
    void BeginCycle() { m_NewCycle = true; }
    void TrimCursorIndexMap();
    void ResetCursorIndexMap();
    void ApplyDrawingSettings();
    // Every value already drawn for the point takes its pen colour.
    void RecolourValues(CMeasurePoint* point);
    // "&Tyhjennä kuva": every series emptied; the counters stay.
    void KuvaajanTyhjentaminenMainMenuClick();
    // New line series on the chart, appended to the series list.
    void AppendSeries(int count);

    int SampleCounter() const { return m_SampleCounter; }
    const TCursorIndexMap& CursorIndexMap() const { return m_CursorIndexMap; }
    int FaultyAnswers() const { return m_FaultyAnswers; }
    int AcceptedAnswers() const { return m_AcceptedAnswers; }

private:
    QCPGraph* SeriesOf(CMeasurePoint* point) const;
    void FollowTimeAxis(double sampleKey, double previousKey);
    void RescaleValueAxis();

    TTrendLinks m_Links;
    QLabel* m_FaultyPanel = nullptr;
    QLabel* m_AcceptedPanel = nullptr;
    TLogHandOver m_Log;
    TValueRanges m_ValueRanges;   // for the automatic value axis
    bool m_LogViewMode = false;
    bool m_MarkersShown = false;
    bool m_ValueAxisAutomatic = false;
    int m_SampleCounter = 0;
    bool m_NewCycle = false;
    TCursorIndexMap m_CursorIndexMap;
    int m_FaultyAnswers = 0;
    int m_AcceptedAnswers = 0;
};
