#pragma once
// Reading values off the chart: the value and time under the pointer in the
// status bar, one hint per click on a line (an application-wide filter
// refuses every other hint while hints are on), and the value cursor: a
// grey line at a fixed place on a chart layer of its own, with the value of
// every drawn point at the second under it written to the cursor value list
// after every redraw.
#include <QObject>
#include <QPointer>
#include <QString>

#include "TrendLinks.h"

class QCPAbstractPlottable;
class QLabel;
class QMouseEvent;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class TCursorLine;
class TTrendSeries;

constexpr int CURSOR_LINE_X = 500;          // chart pixels from the left edge
constexpr double DIGITAL_ON_VALUE = 10.0;   // a digital point's drawn value when on
constexpr const char* NO_CURSOR_VALUE = "-";
constexpr int HINT_HIDE_PAUSE_MS = 4000;
constexpr const char* CURSOR_LAYER = "cursor";
constexpr int CURSOR_TAB = 2;               // "Kursoriarvot"
constexpr int POINTS_TAB = 0;               // "Mittauspisteet"

struct TValueCursorWidgets {
    QToolButton* cursorButton;     // SpeedButtonCursor
    QTabWidget* pageControl;       // PageControl1
    QTreeWidget* cursorValues;     // ListViewCursorValues: Mittaus, Arvo
    QLabel* valuePanel;            // status panel 0
    QLabel* timePanel;             // status panel 1
};

class TValueCursor : public QObject {
    Q_OBJECT
public:
    TValueCursor(TTrendLinks links, const TTrendSeries& trend, TValueCursorWidgets widgets);
    ~TValueCursor() override;

    void ChartMouseMove(QMouseEvent* event);
    void ChartClickSeries(QCPAbstractPlottable* series, int dataIndex, QMouseEvent* event);
    void ChartAfterDraw();
    void SpeedButtonCursorClick();
    // The application is about to show a hint: only the one a click asked for.
    void HandleShowHint(bool& canShow);
    // Redraws the cursor line (shown or hidden) on its own layer.
    void RedrawCursor();

    bool CursorVisible() const { return m_CursorVisible; }
    int CursorX() const { return m_CursorX; }
    bool HintsOn() const { return m_ShowHint; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString CursorText(CMeasurePoint* point, long sampleIndex) const;

    TTrendLinks m_Links;
    const TTrendSeries& m_Trend;
    TValueCursorWidgets m_Widgets;
    QPointer<TCursorLine> m_Line;
    bool m_CursorVisible = false;
    int m_CursorX = CURSOR_LINE_X;
    bool m_HintRequested = false;
    bool m_ShowHint = false;   // the application's hints; off until a line is clicked
};
