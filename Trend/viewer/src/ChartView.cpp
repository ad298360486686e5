/*
 * Turns the axis fields, the step buttons and the mouse gestures into ranges of the chart's two
 * axes, and writes the resulting ranges back into the fields. A rectangle drag or a percent zoom
 * passes through AnimateZoom, which shows a halfway view and leaves the target to FinishZoom, run
 * by a single-shot timer, where the zoom signals are raised. A right-button drag moves both axes
 * directly and reports at release, while the step buttons move one axis at a time. The view from
 * before the first zoom is kept until a drag up and left asks for it. Fields are refreshed with
 * their signals blocked, so that a shown, truncated number does not become the axis limit.
 */
#include "ChartView.h"

#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRubberBand>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>
#include <climits>
#include <cmath>

#include "ChartTime.h"
#include "TrendSeries.h"
#include "platform/DateTime.h"

namespace {

constexpr double kSecondsPerHour = 3600.0;
constexpr double kSecondsPerMinute = 60.0;
constexpr double kNoValueYet = 100000.0;   // the smallest value before any sample is seen
constexpr double kFullViewBelow = 2.0;     // value units under the lowest sample
constexpr double kFullViewAbove = 5.0;     // value units over the highest sample

// A limit as the integer fields show it: truncated toward zero, within int.
int Truncated(double v) {
    // NaN must be caught first: clamp passes it through, and converting NaN or a number outside
    // int to int is undefined. Otherwise -3.7 gives -3 and 1e12 gives INT_MAX.
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::clamp(std::trunc(v), double(INT_MIN), double(INT_MAX)));
}

void SetFieldQuietly(QSpinBox* field, int value) {
    // Without the blocker a handler on the field's change signal would put the truncated number
    // back on the axis: a range of 2.7 to 8.9 would shrink to 2 to 8.
    const QSignalBlocker detached(field);
    field->setValue(value);
}

bool FieldStillTyped(const QSpinBox* field) {
    // An empty field or a lone minus is a number still being typed, so value() does not yet stand
    // for what the operator means.
    const QString t = field->cleanText();
    return t.isEmpty() || t == "-";
}

// The percent zoom of one axis: x = (max - min) * (P - 100) / 100 taken off
// both ends; a range that would vanish or turn over is refused.
QCPRange PercentZoomed(const QCPRange& r, int percent) {
    // Above 100 the range narrows, below 100 it widens. For 0 to 100, 110 percent gives x = 10 and
    // the range 10 to 90, while 50 percent gives x = -50 and -50 to 150. From 150 percent on the
    // ends meet or cross, and the old range is returned.
    const double x = (r.upper - r.lower) * (percent - 100) / 100.0;
    const double lower = r.lower + x, upper = r.upper - x;   // QCPRange would swap a turned range
    return lower < upper ? QCPRange(lower, upper) : r;
}

QCPRange Halfway(const QCPRange& from, const QCPRange& to) {
    return QCPRange(from.lower + (to.lower - from.lower) / 2, from.upper + (to.upper - from.upper) / 2);
}

}  // namespace

bool SetAxisMinimum(QCPAxis* axis, double value) {
    // Written as a negated comparison so that NaN is refused too. A value equal to the other limit
    // is accepted. On refusal the axis keeps its range, so callers that move both limits must pick
    // the order.
    if (!(value <= axis->range().upper)) return false;
    axis->setRangeLower(value);
    return true;
}

bool SetAxisMaximum(QCPAxis* axis, double value) {
    if (!(value >= axis->range().lower)) return false;
    axis->setRangeUpper(value);
    return true;
}

TChartView::TChartView(TTrendLinks links, TTrendSeries& trend, TChartViewControls controls)
    : m_Links(links), m_Trend(trend), m_Controls(controls) {
    QCustomPlot* chart = m_Links.chart;
    chart->xAxis->setTicker(QSharedPointer<TDateTimeTicker>::create());
    chart->yAxis->setNumberFormat("f");
    chart->yAxis->setNumberPrecision(0);
    // The gestures below replace the component's own dragging and wheel zoom,
    // and its selection rectangle: the overlay it was drawn on needs no
    // buffer of its own (one less to composite at every repaint).
    chart->setInteractions(QCP::Interactions());
    chart->setSelectionRectMode(QCP::srmNone);
    chart->layer("overlay")->setMode(QCPLayer::lmLogical);
    chart->setCursor(Qt::CrossCursor);
    connect(chart, &QCustomPlot::mousePress, this, &TChartView::MousePress);
    connect(chart, &QCustomPlot::mouseMove, this, &TChartView::MouseMove);
    connect(chart, &QCustomPlot::mouseRelease, this, &TChartView::MouseRelease);
    m_Band = new QRubberBand(QRubberBand::Rectangle, chart);
    m_Band->hide();

    // One shot per zoom: the halfway view stands for one interval, then FinishZoom sets the exact
    // target.
    m_ZoomTimer.setSingleShot(true);
    m_ZoomTimer.setInterval(ZOOM_ANIMATION_STEP_MS);
    connect(&m_ZoomTimer, &QTimer::timeout, this, &TChartView::FinishZoom);

    m_Controls.slideTimer->setInterval(SLIDE_TIMER_INTERVAL_MS);
    m_Controls.slideTimer->stop();
    // A tag of 1 marks a step button as held down, and SlideTimerTimer reads the tags to choose
    // the direction.
    for (QPushButton* b : {m_Controls.scrollLeft, m_Controls.scrollUp, m_Controls.scrollRight, m_Controls.scrollDown})
        SetTag(b, 0);
    for (QSpinBox* f : {m_Controls.timeWindow, m_Controls.minY, m_Controls.maxY, m_Controls.xStep, m_Controls.yStep,
                        m_Controls.zoomIn, m_Controls.zoomOut})
        f->installEventFilter(this);
}

// --- axes -----------------------------------------------------------------

void TChartView::CheckBox_XAxisChange() {
    const TChartViewControls& c = m_Controls;
    const bool h = c.hour->isChecked(), mi = c.min->isChecked(), s = c.sec->isChecked();
    const bool d = c.day->isChecked(), mo = c.month->isChecked(), y = c.year->isChecked();
    // Hour, minute, day and month ticked give "HH:mm DD.MM". Each separator depends on whether an
    // earlier field of its own half is present, so any combination of boxes stays well formed.
    QString f;
    if (h) f += "HH";
    if (mi) f += QString(h ? ":" : "") + "mm";
    if (s) f += QString(h || mi ? ":" : "") + "SS";
    if (!f.isEmpty()) f += " ";
    if (d) f += "DD";
    if (mo) f += QString(d ? "." : "") + "MM";
    if (y) f += QString(d || mo ? "." : "") + "YY";
    m_BottomAxisFormat = f;
    // "mm" is minutes only right after an hour code; without one the
    // formatter would print the month where the operator asked for minutes.
    QString shown = f;
    // With no hour code the minutes come first in the string, so the two characters at position 0
    // are the "mm" to replace: "mm:SS" becomes "nn:SS". A later "MM" for the month is not touched.
    if (mi && !h) shown.replace(0, 2, "nn");
    // The finest field shown; a month or a year at its longest.
    constexpr double kDay = 86400;
    const double unit = s ? 1 : mi ? 60 : h ? 3600 : d ? kDay : mo ? 31 * kDay : y ? 366 * kDay : 0;
    if (auto t = m_Links.chart->xAxis->ticker().dynamicCast<TDateTimeTicker>()) t->SetFormat(shown, unit);
    m_Links.chart->replot(QCustomPlot::rpQueuedReplot);
}

void TChartView::CSpinEdit_MinYChange() {
    // Both fields are checked because both limits are applied below, whichever of the two was
    // edited.
    if (FieldStillTyped(m_Controls.minY) || FieldStillTyped(m_Controls.maxY)) return;
    QCPAxis* y = m_Links.chart->yAxis;
    SetAxisMinimum(y, m_Controls.minY->value());
    SetAxisMaximum(y, m_Controls.maxY->value());
    m_Links.chart->replot(QCustomPlot::rpQueuedReplot);
}

void TChartView::RadioButton_YAutoClick() {
    const bool automatic = m_Controls.yAuto->isChecked();
    m_Controls.minY->setEnabled(!automatic);
    m_Controls.maxY->setEnabled(!automatic);
    m_Trend.SetValueAxisAutomatic(automatic);
    // Back in manual mode the limits in the fields are applied at once, since the automatic axis
    // may have moved away from them in the meantime.
    if (!automatic) CSpinEdit_MinYChange();
}

void TChartView::RadioButton_XAutoClick() {
    const bool automatic = m_Controls.xAuto->isChecked();
    m_Controls.timeWindow->setEnabled(!automatic);
    if (!automatic) {
        CSpinEdit_TimeWindowChange();
        return;
    }
    bool any = false;
    for (QCPGraph* s : m_Links.series) {
        if (!s->visible() || s->data()->isEmpty()) continue;
        // The argument is "only enlarge": false for the first series, which sets the range, and
        // true for the later ones, which can just widen it. Series over 10 to 20 and 15 to 40 give
        // 10 to 40. If no series is visible with data, the axis stays as it was.
        s->rescaleKeyAxis(any);
        any = true;
    }
    m_Links.chart->replot(QCustomPlot::rpQueuedReplot);
}

void TChartView::CSpinEdit_TimeWindowChange() {
    if (m_Controls.timeWindow->cleanText().isEmpty()) return;
    QCPAxis* x = m_Links.chart->xAxis;
    // The right edge stays and the left one moves: a window of 2 hours puts it 7200 seconds before
    // the right edge.
    SetAxisMinimum(x, x->range().upper - m_Controls.timeWindow->value() * kSecondsPerHour);
    m_Links.chart->replot(QCustomPlot::rpQueuedReplot);
}

void TChartView::CSpinEdit_TimeWindowKeyPress(QObject* field, QChar& key) {
    if ((key >= '0' && key <= '9') || key == QChar(8)) return;
    if (key == '-' && (field == m_Controls.minY || field == m_Controls.maxY)) return;
    // A null character is the sign of refusal, which eventFilter turns into a swallowed key press.
    // The minus sign gets through just for the two value limits, since the other fields take
    // digits alone.
    key = QChar(0);
}

bool TChartView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Only typed characters are filtered; editing and navigation keys pass.
        if (!text.isEmpty() && text[0].isPrint()) {
            QChar key = text[0];
            CSpinEdit_TimeWindowKeyPress(watched, key);
            if (key.isNull()) return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// --- zoom -----------------------------------------------------------------

void TChartView::LoosenXAaxisButtonClick() { ZoomPercent(m_Controls.zoomIn->value()); }

void TChartView::GrowXAxisButtonClick() { ZoomPercent(m_Controls.zoomOut->value()); }

void TChartView::ZoomPercent(int percent) {
    QCustomPlot* chart = m_Links.chart;
    AnimateZoom(PercentZoomed(chart->xAxis->range(), percent), PercentZoomed(chart->yAxis->range(), percent),
                ZoomEvent::Zoom);
}

void TChartView::RememberViewBeforeZoom() {
    // Later zooms in a row keep the first stored view, so one undo goes back past all of them.
    // EndRectangle clears the flag, and the next zoom then stores a new view.
    if (m_Zoomed) return;
    m_Zoomed = true;
    m_BeforeZoomX = m_Links.chart->xAxis->range();
    m_BeforeZoomY = m_Links.chart->yAxis->range();
}

void TChartView::AnimateZoom(QCPRange x, QCPRange y, ZoomEvent event) {
    // A zoom still animating ends first, so every zoom raises its own event.
    if (m_ZoomTimer.isActive()) {
        m_ZoomTimer.stop();
        FinishZoom();
    }
    // Has to come after the pending zoom is finished: during an undo still animating, the axes
    // stand halfway, and that view would be stored as the one to return to.
    if (event == ZoomEvent::Zoom) RememberViewBeforeZoom();
    QCustomPlot* chart = m_Links.chart;
    m_ZoomTargetX = x;
    m_ZoomTargetY = y;
    m_ZoomEvent = event;
    // From 0 to 100 towards 20 to 60, the view shown in between is 10 to 80.
    chart->xAxis->setRange(Halfway(chart->xAxis->range(), x));
    chart->yAxis->setRange(Halfway(chart->yAxis->range(), y));
    chart->replot(QCustomPlot::rpQueuedReplot);
    m_ZoomTimer.start();
}

void TChartView::FinishZoom() {
    QCustomPlot* chart = m_Links.chart;
    chart->xAxis->setRange(m_ZoomTargetX);
    chart->yAxis->setRange(m_ZoomTargetY);
    chart->replot(QCustomPlot::rpQueuedReplot);
    // The signal comes after both ranges are set, so a slot that reads the axes finds the final
    // view and not the halfway one.
    if (m_ZoomEvent == ZoomEvent::Zoom)
        emit zoomed();
    else
        emit zoomUndone();
}

void TChartView::ChartZoom() {
    const QCPRange x = m_Links.chart->xAxis->range();
    // The field holds whole hours: a span of 5400 seconds shows as 1, while the axis keeps its
    // hour and a half.
    SetFieldQuietly(m_Controls.timeWindow, Truncated((x.upper - x.lower) / kSecondsPerHour));
    if (m_Controls.yMan->isChecked()) ShowValueLimits();
}

void TChartView::ChartUndoZoom() { ChartZoom(); }

void TChartView::ChartScroll() {
    // Scrolling shifts the time axis without changing its width, so the time window field needs no
    // update here.
    if (!m_Controls.yAuto->isChecked()) ShowValueLimits();
}

void TChartView::ShowValueLimits() {
    const QCPRange y = m_Links.chart->yAxis->range();
    SetFieldQuietly(m_Controls.minY, Truncated(y.lower));
    SetFieldQuietly(m_Controls.maxY, Truncated(y.upper));
}

// --- steps ----------------------------------------------------------------

// The limit that moves away from the other is set first, so the minimum
// never passes the maximum.
void TChartView::Step(QCPAxis* axis, double delta) {
    const QCPRange r = axis->range();
    // Moving 0 to 10 up by 20, a minimum of 20 would be refused against the old maximum of 10.
    // Setting the maximum to 30 first makes room for it. Both new limits are computed from the
    // copy r, not from the half-moved axis.
    if (delta > 0) {
        SetAxisMaximum(axis, r.upper + delta);
        SetAxisMinimum(axis, r.lower + delta);
    } else {
        SetAxisMinimum(axis, r.lower + delta);
        SetAxisMaximum(axis, r.upper + delta);
    }
    m_Links.chart->replot(QCustomPlot::rpQueuedReplot);
}

void TChartView::ScrollLeftBitBtnClick() { Step(m_Links.chart->xAxis, -m_Controls.xStep->value() * kSecondsPerMinute); }

void TChartView::ScrollRightBitBtnClick() { Step(m_Links.chart->xAxis, m_Controls.xStep->value() * kSecondsPerMinute); }

void TChartView::ScrollUpBitBtnClick() { Step(m_Links.chart->yAxis, m_Controls.yStep->value()); }

void TChartView::ScrollDownBitBtnClick() { Step(m_Links.chart->yAxis, -m_Controls.yStep->value()); }

void TChartView::ScrollBitBtnMouseDown(QObject* button) {
    // The timer repeats the step for as long as the button is held. The tag is set before the
    // timer starts, so the first tick finds its direction.
    SetTag(button, 1);
    m_Controls.slideTimer->start();
}

void TChartView::ScrollBitBtnMouseUp(QObject* button) {
    SetTag(button, 0);
    m_Controls.slideTimer->stop();
}

void TChartView::SlideTimerTimer() {
    if (Tag(m_Controls.scrollLeft) == 1)
        ScrollLeftBitBtnClick();
    else if (Tag(m_Controls.scrollUp) == 1)
        ScrollUpBitBtnClick();
    else if (Tag(m_Controls.scrollRight) == 1)
        ScrollRightBitBtnClick();
    else if (Tag(m_Controls.scrollDown) == 1)
        ScrollDownBitBtnClick();
}

// --- full view ------------------------------------------------------------

void TChartView::FullZoomToWndBitBtnClick() {
    TMeasPointList* points = m_Links.points;
    if (!points) return;
    std::vector<QCPGraph*> drawn;
    for (CMeasurePoint* p : *points) {
        const int i = p->GetDrawingSettings()->seriesIndex;
        // A point whose series index lies outside the list is left out of the full view.
        if (i >= 0 && i < static_cast<int>(m_Links.series.size())) drawn.push_back(m_Links.series[i]);
    }
    // Starting from the present moment means the time axis begins no later than now, even if the
    // samples carry later times.
    double earliest = ToAxisTime(platform::Now()), smallest = kNoValueYet;
    bool anySample = false;
    for (QCPGraph* s : drawn)
        for (auto it = s->data()->constBegin(), end = s->data()->constEnd(); it != end; ++it) {
            earliest = std::min(earliest, it->key);
            // The running value stands first on purpose: std::min and std::max return their first
            // argument when the second is NaN, so a NaN value in a series does not spoil the
            // result.
            smallest = std::min(smallest, it->value);
            anySample = true;
        }
    QCPAxis* x = m_Links.chart->xAxis;
    QCPAxis* y = m_Links.chart->yAxis;
    // The maximum is raised first when the whole old range lies before the new start; otherwise
    // SetAxisMinimum would refuse the new minimum. The value axis below follows the same rule.
    if (x->range().upper < earliest) SetAxisMaximum(x, earliest);
    SetAxisMinimum(x, earliest);
    if (smallest - kFullViewBelow > y->range().upper) SetAxisMaximum(y, smallest - kFullViewBelow);
    SetAxisMinimum(y, smallest - kFullViewBelow);

    double latest = earliest, largest = smallest;
    for (QCPGraph* s : drawn)
        for (auto it = s->data()->constBegin(), end = s->data()->constEnd(); it != end; ++it) {
            latest = std::max(latest, it->key);
            largest = std::max(largest, it->value);
        }
    SetAxisMaximum(x, latest);
    // Samples between 3 and 8 end up on a value axis of 1 to 13.
    SetAxisMaximum(y, largest + kFullViewAbove);
    // Without samples there is nothing to span: a time axis of no width
    // would show nothing of the next ones.
    if (!anySample) ShowFreshTimeAxis();
    m_Links.chart->replot(QCustomPlot::rpQueuedReplot);
}

void TChartView::ShowFreshTimeAxis() {
    const double now = ToAxisTime(platform::Now());
    // The minute before now gives the axis a width even if the time window field holds 0, and the
    // rest of the range is room for the samples to come.
    m_Links.chart->xAxis->setRange(now - kSecondsPerMinute, now + m_Controls.timeWindow->value() * kSecondsPerHour);
    m_Links.chart->replot(QCustomPlot::rpQueuedReplot);
}

// --- mouse ----------------------------------------------------------------

void TChartView::MousePress(QMouseEvent* event) {
    // A second button pressed during a drag is ignored, so the press position and the stored
    // ranges stay those of the running gesture.
    if (m_Gesture != Gesture::None) return;
    m_PressPos = event->pos();
    if (event->button() == Qt::LeftButton) {
        m_Gesture = Gesture::Rectangle;
    } else if (event->button() == Qt::RightButton) {
        m_Gesture = Gesture::Scroll;
        m_ScrollMoved = false;
        m_PressX = m_Links.chart->xAxis->range();
        m_PressY = m_Links.chart->yAxis->range();
    }
}

void TChartView::MouseMove(QMouseEvent* event) {
    const QPoint d = event->pos() - m_PressPos;
    if (m_Gesture == Gesture::Rectangle) {
        m_Band->setGeometry(QRect(m_PressPos, event->pos()).normalized());
        m_Band->show();
    } else if (m_Gesture == Gesture::Scroll) {
        // The threshold is tested until it is first passed. After that small distances count too,
        // so dragging back to the start brings back the starting view.
        if (!m_ScrollMoved && d.manhattanLength() < SCROLL_MINIMUM_PIXELS) return;
        m_ScrollMoved = true;
        // The data follows the pointer: dragging right shows earlier times.
        QCPAxisRect* area = m_Links.chart->axisRect();
        // Both scales come from the ranges at the press, so rounding does not add up over many
        // moves. With 3600 seconds over 600 pixels, a drag of 50 pixels to the right shows a view
        // 300 seconds earlier. The lower bound of 1 avoids a division by zero in a collapsed
        // chart.
        const double keyPerPixel = m_PressX.size() / std::max(1, area->width());
        const double valuePerPixel = m_PressY.size() / std::max(1, area->height());
        m_Links.chart->xAxis->setRange(m_PressX - d.x() * keyPerPixel);
        // Pixel rows count downwards while values grow upwards, hence the plus sign here against
        // the minus for time.
        m_Links.chart->yAxis->setRange(m_PressY + d.y() * valuePerPixel);
        m_Links.chart->replot(QCustomPlot::rpQueuedReplot);
    }
}

void TChartView::MouseRelease(QMouseEvent* event) {
    const Gesture gesture = m_Gesture;
    const Qt::MouseButton ends = gesture == Gesture::Rectangle ? Qt::LeftButton : Qt::RightButton;
    // The gesture ends with the button that began it; releasing the other one changes nothing.
    if (gesture == Gesture::None || event->button() != ends) return;
    m_Gesture = Gesture::None;
    const QPoint d = event->pos() - m_PressPos;
    bool click = false;
    if (gesture == Gesture::Rectangle) {
        m_Band->hide();
        // A drag that is long in just one direction is no click. It goes to EndRectangle, which
        // also checks the direction.
        click = std::abs(d.x()) < ZOOM_MINIMUM_PIXELS && std::abs(d.y()) < ZOOM_MINIMUM_PIXELS;
        if (!click) EndRectangle(event->pos());
    } else if (m_ScrollMoved) {
        emit scrolled();
    } else {
        click = true;
    }
    if (!click) return;
    int dataIndex = -1;
    if (QCPAbstractPlottable* series = m_Links.chart->plottableAt(event->pos(), false, &dataIndex))
        emit seriesClicked(series, dataIndex, event);
}

void TChartView::EndRectangle(QPoint end) {
    const QPoint d = end - m_PressPos;
    QCPAxis* x = m_Links.chart->xAxis;
    QCPAxis* y = m_Links.chart->yAxis;
    // Down and right zooms into the rectangle, up and left undoes. The two mixed directions, and a
    // drag with no width or no height, leave the view alone.
    if (d.x() > 0 && d.y() > 0) {
        // The end of the drag is lower on the screen, so its pixel row gives the smaller value and
        // the press position the larger one.
        AnimateZoom(QCPRange(x->pixelToCoord(m_PressPos.x()), x->pixelToCoord(end.x())),
                    QCPRange(y->pixelToCoord(end.y()), y->pixelToCoord(m_PressPos.y())), ZoomEvent::Zoom);
    } else if (d.x() < 0 && d.y() < 0) {
        // Back to the view before the first zoom.
        const bool zoomed = m_Zoomed;
        m_Zoomed = false;
        // With no zoom to undo, the present ranges serve as the target: the view stays, but
        // zoomUndone is still raised.
        AnimateZoom(zoomed ? m_BeforeZoomX : x->range(), zoomed ? m_BeforeZoomY : y->range(), ZoomEvent::UndoZoom);
    }
}

// --- panels ---------------------------------------------------------------

void TChartView::NaytaPiirtoAsetuksetIkkunaMainMenuClick() {
    TogglePanel(m_RightPanelShown, m_Controls.rightPanelItem, m_Controls.rightPanelButton, m_Controls.rightPanel);
}

void TChartView::NaytaYleisAsetuksetIkkunaMainMenuClick() {
    TogglePanel(m_BottomPanelShown, m_Controls.bottomPanelItem, m_Controls.bottomPanelButton,
                m_Controls.bottomPanel);
}

void TChartView::ShowPanels(bool right, bool bottom) {
    // The toggles flip the present state, so start from its opposite.
    m_RightPanelShown = !right;
    NaytaPiirtoAsetuksetIkkunaMainMenuClick();
    m_BottomPanelShown = !bottom;
    NaytaYleisAsetuksetIkkunaMainMenuClick();
}

void TChartView::TogglePanel(bool& shown, QAction* menuItem, QToolButton* button, QWidget* panel) {
    // Qt has already flipped the checkable action or button that sent the
    // click, so the state before the toggle is kept apart.
    shown = !shown;
    // Both controls are set to the same state, whichever one was clicked. setChecked raises
    // toggled but not triggered or clicked, so a handler on those does not run again.
    menuItem->setChecked(shown);
    button->setChecked(shown);
    panel->setVisible(shown);
}
