#pragma once
// Which part of the trend the chart shows: the time axis's label format,
// the time window, automatic or fixed value-axis limits, percent zoom with
// its two-step animation, single and repeating steps, the full view, the
// mouse gestures on the chart (left-drag rectangle zoom, a rectangle dragged
// toward the upper left undoes the zoom, right-drag scrolls) and the two
// panels' toggles.
#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>

#include "TrendLinks.h"
#include "qcustomplot.h"

class QAction;
class QCheckBox;
class QKeyEvent;
class QMouseEvent;
class QPushButton;
class QRadioButton;
class QRubberBand;
class QSpinBox;
class QToolButton;
class QWidget;
class TTrendSeries;

constexpr int SLIDE_TIMER_INTERVAL_MS = 100;
constexpr int ZOOM_ANIMATION_STEP_MS = 30;     // pause between the two frames of an animated zoom
constexpr int ZOOM_MINIMUM_PIXELS = 16;        // a smaller rectangle is a click, not a zoom
constexpr int SCROLL_MINIMUM_PIXELS = 3;       // a smaller right-button move is a click

struct TChartViewControls {
    QCheckBox* hour;
    QCheckBox* min;
    QCheckBox* sec;
    QCheckBox* day;
    QCheckBox* month;
    QCheckBox* year;
    QSpinBox* timeWindow;
    QSpinBox* xStep;
    QRadioButton* xAuto;
    QSpinBox* minY;
    QSpinBox* maxY;
    QSpinBox* yStep;
    QRadioButton* yAuto;
    QRadioButton* yMan;
    QSpinBox* zoomIn;
    QSpinBox* zoomOut;
    QPushButton* scrollLeft;
    QPushButton* scrollUp;
    QPushButton* scrollRight;
    QPushButton* scrollDown;
    QTimer* slideTimer;
    QAction* rightPanelItem;
    QToolButton* rightPanelButton;
    QWidget* rightPanel;
    QAction* bottomPanelItem;
    QToolButton* bottomPanelButton;
    QWidget* bottomPanel;
};

class TChartView : public QObject {
    Q_OBJECT
public:
    TChartView(TTrendLinks links, TTrendSeries& trend, TChartViewControls controls);

    void CheckBox_XAxisChange();
    void CSpinEdit_MinYChange();
    void RadioButton_YAutoClick();
    void RadioButton_XAutoClick();
    void CSpinEdit_TimeWindowChange();
    // Discards a typed character that the field does not take (sets it to 0).
    void CSpinEdit_TimeWindowKeyPress(QObject* field, QChar& key);
    void LoosenXAaxisButtonClick();
    void GrowXAxisButtonClick();
    void ScrollLeftBitBtnClick();
    void ScrollRightBitBtnClick();
    void ScrollUpBitBtnClick();
    void ScrollDownBitBtnClick();
    void ScrollBitBtnMouseDown(QObject* button);
    void ScrollBitBtnMouseUp(QObject* button);
    void SlideTimerTimer();
    void FullZoomToWndBitBtnClick();
    // The time axis of a fresh start: from a minute ago to the time window ahead.
    void ShowFreshTimeAxis();
    void ChartZoom();
    void ChartUndoZoom();
    void ChartScroll();
    void NaytaPiirtoAsetuksetIkkunaMainMenuClick();
    void NaytaYleisAsetuksetIkkunaMainMenuClick();

    // The panels' state as the settings load it.
    void ShowPanels(bool right, bool bottom);
    bool RightPanelShown() const { return m_RightPanelShown; }
    bool BottomPanelShown() const { return m_BottomPanelShown; }
    QString BottomAxisFormat() const { return m_BottomAxisFormat; }
    // The zoom animation has a frame still to draw.
    bool ZoomAnimating() const { return m_ZoomTimer.isActive(); }

signals:
    // The chart's own events, raised once per zoom, undo and scroll.
    void zoomed();
    void zoomUndone();
    void scrolled();
    // A line was clicked without dragging.
    void seriesClicked(QCPAbstractPlottable* series, int dataIndex, QMouseEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Gesture { None, Rectangle, Scroll };
    enum class ZoomEvent { Zoom, UndoZoom };

    void ZoomPercent(int percent);
    // Moves both axes to the target in two drawn frames, then raises the event.
    void AnimateZoom(QCPRange x, QCPRange y, ZoomEvent event);
    void FinishZoom();
    void RememberViewBeforeZoom();
    void Step(QCPAxis* axis, double delta);
    void ShowValueLimits();
    void TogglePanel(bool& shown, QAction* menuItem, QToolButton* button, QWidget* panel);

    void MousePress(QMouseEvent* event);
    void MouseMove(QMouseEvent* event);
    void MouseRelease(QMouseEvent* event);
    void EndRectangle(QPoint end);

    TTrendLinks m_Links;
    TTrendSeries& m_Trend;
    TChartViewControls m_Controls;
    QString m_BottomAxisFormat;
    bool m_RightPanelShown = true;
    bool m_BottomPanelShown = true;

    QTimer m_ZoomTimer;
    QCPRange m_ZoomTargetX, m_ZoomTargetY;
    ZoomEvent m_ZoomEvent = ZoomEvent::Zoom;
    bool m_Zoomed = false;
    QCPRange m_BeforeZoomX, m_BeforeZoomY;

    Gesture m_Gesture = Gesture::None;
    QPoint m_PressPos;
    QCPRange m_PressX, m_PressY;
    bool m_ScrollMoved = false;
    QRubberBand* m_Band = nullptr;
};

// The axis refuses a minimum above its maximum and a maximum below its
// minimum (as the chart did); a refused limit stays as it was.
bool SetAxisMinimum(QCPAxis* axis, double value);
bool SetAxisMaximum(QCPAxis* axis, double value);
