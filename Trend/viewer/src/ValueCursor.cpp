/*
 * Puts a vertical cursor line at a pixel column of the trend chart and lists the points' values at
 * that place, shows the time and value under the mouse, and answers a click on a series with a
 * hint. The cursor button switches the line and the tab; ChartAfterDraw then turns the column into
 * a time, the time into a sample index and the index into one text per row. Hints pass an
 * application-wide filter that swallows tooltip events except the one a click has just requested.
 */
#include "ValueCursor.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include "ChartTime.h"
#include "TrendChart.h"
#include "TrendSeries.h"
#include "platform/Convert.h"
#include "platform/DateTime.h"
#include "platform/FormHelpers.h"
#include "qcustomplot.h"

// The cursor line on its own buffered layer: showing, hiding or redrawing
// it repaints that layer only, never the series.
class TCursorLine : public QCPLayerable {
public:
    // The points pointer is held by reference, so a list set or cleared later is seen at the next
    // draw; x is copied and stays as it was at construction.
    TCursorLine(QCustomPlot* chart, TMeasPointList*& points, int x)
        : QCPLayerable(chart, CURSOR_LAYER), m_Points(points), m_X(x) {}

    // Draws the line as its layer would, for a redraw of that layer's buffer alone.
    void Paint(QCPPainter* painter) {
        // A hidden line paints nothing, so redrawing its strip after hiding is what wipes it from
        // the chart.
        if (!realVisibility()) return;
        painter->save();
        painter->setClipRect(clipRect().translated(0, -1));
        applyDefaultAntialiasingHint(painter);
        draw(painter);
        painter->restore();
    }
    // The pixels the line covers, with a margin.
    QRect Strip() const { return QRect(m_X - 3, 0, 7, mParentPlot->height()); }

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override {
        applyAntialiasingHint(painter, false, QCP::aeOther);
    }
    // The line runs from 10 pixels below the top to 30 above the bottom. Without a point list
    // nothing is drawn, even when the line is visible.
    void draw(QCPPainter* painter) override {
        if (!m_Points) return;
        painter->setPen(QPen(QColor(128, 128, 128), 2));
        painter->drawLine(QLineF(m_X, 10, m_X, mParentPlot->height() - 30));
    }

private:
    TMeasPointList*& m_Points;
    int m_X;
};

namespace {

using platform::U;

// The sample index drawn at a second; every look-up of the map goes here.
bool FindSampleIndex(const TTrendSeries& trend, int timeKey, long* sampleIndex) {
    // A negative result means that no sample belongs to that second; the output index is then left
    // untouched.
    const long found = trend.CursorIndexMap().Find(timeKey);
    if (found < 0) return false;
    *sampleIndex = found;
    return true;
}

// Gives null for a point whose series index lies outside the series list, so callers test the
// result before using it.
QCPGraph* SeriesOf(const TTrendLinks& links, CMeasurePoint* point) {
    const int i = point->GetDrawingSettings()->seriesIndex;
    if (i < 0 || i >= static_cast<int>(links.series.size())) return nullptr;
    return links.series[i];
}

}  // namespace

TValueCursor::TValueCursor(TTrendLinks links, const TTrendSeries& trend, TValueCursorWidgets widgets)
    : m_Links(links), m_Trend(trend), m_Widgets(widgets) {
    QCustomPlot* chart = m_Links.chart;
    // The layer is added above the topmost one, and only if the chart has none of that name yet.
    // Buffered mode gives it a paint buffer of its own, which a redraw without the series depends
    // on.
    if (!chart->layer(CURSOR_LAYER)) {
        chart->addLayer(CURSOR_LAYER, chart->layer(chart->layerCount() - 1), QCustomPlot::limAbove);
        chart->layer(CURSOR_LAYER)->setMode(QCPLayer::lmBuffered);
    }
    m_Line = new TCursorLine(chart, m_Links.points, m_CursorX);
    m_Line->setVisible(false);
    chart->setToolTipDuration(HINT_HIDE_PAUSE_MS);
    // Installed on the application, the filter sees the tooltip events of the other widgets too,
    // not just the chart's.
    qApp->installEventFilter(this);
}

TValueCursor::~TValueCursor() {
    qApp->removeEventFilter(this);
    delete m_Line.data();
}

// Both readings use the axes of the first series, whichever series lies under the mouse; with no
// series the panels keep their text.
void TValueCursor::ChartMouseMove(QMouseEvent* event) {
    if (m_Links.series.empty()) return;
    QCPGraph* first = m_Links.series.front();
    const double x = first->keyAxis()->pixelToCoord(event->pos().x());
    const double y = first->valueAxis()->pixelToCoord(event->pos().y());
    m_Widgets.valuePanel->setText(QString::asprintf("Arvo: %4.1f", y));
    m_Widgets.timePanel->setText("Aika: " + U(platform::DateTimeToStr(FromAxisTime(x))));
}

void TValueCursor::ChartClickSeries(QCPAbstractPlottable* series, int dataIndex, QMouseEvent* event) {
    if (!m_Links.points) return;
    CMeasurePoint* point = nullptr;
    // Finds the point that owns the clicked series; if two points share a series index, the first
    // in the list wins.
    for (CMeasurePoint* p : *m_Links.points)
        if (SeriesOf(m_Links, p) == series) {
            point = p;
            break;
        }
    if (!point) return;
    QCPGraph* graph = SeriesOf(m_Links, point);
    if (dataIndex < 0 || dataIndex >= graph->data()->size()) return;

    // Must be set before the event is sent below: the filter lets a tooltip through only while
    // this request stands.
    m_HintRequested = true;
    m_ShowHint = true;
    QString text = U(point->GetName()) + ": ";
    const double v = (graph->data()->constBegin() + dataIndex)->value;
    if (point->IsDigital())
        text += U(v == DIGITAL_ON_VALUE ? point->GetOnHint() : point->GetOffHint());
    else
        text += U(platform::FloatToStr(v)) + " " + U(point->GetUnit());
    m_Links.chart->setToolTip(text);
    // The hint shows at once at the click, through the one-hint filter.
    QHelpEvent show(QEvent::ToolTip, event->pos(), event->globalPosition().toPoint());
    // sendEvent runs the filter before it returns, so the request is used up by this very hint.
    QApplication::sendEvent(m_Links.chart, &show);
}

// Reading the request also clears it, so one click admits one tooltip event.
void TValueCursor::HandleShowHint(bool& canShow) {
    canShow = m_HintRequested;
    m_HintRequested = false;
}

bool TValueCursor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip && watched->isWidgetType()) {
        bool canShow = false;
        if (m_ShowHint) HandleShowHint(canShow);
        // Returning true ends the event here, so the widget never gets to show its tooltip.
        if (!canShow) return true;
    }
    return QObject::eventFilter(watched, event);
}

void TValueCursor::SpeedButtonCursorClick() {
    m_CursorVisible = m_Widgets.cursorButton->isChecked();
    m_Widgets.pageControl->setCurrentIndex(m_CursorVisible ? CURSOR_TAB : POINTS_TAB);
    // Visibility is set before the redraw, because painting checks it; the values are refreshed
    // last, and only when the cursor is on.
    m_Line->setVisible(m_CursorVisible);
    RedrawCursor();
    ChartAfterDraw();
}

void TValueCursor::RedrawCursor() {
    // The cursor's layer alone, and only the strip of the chart it covers.
    QCPLayer* layer = m_Links.chart->layer(CURSOR_LAYER);
    auto* chart = dynamic_cast<TTrendChart*>(m_Links.chart);
    TCursorLine* line = m_Line.data();
    // A chart of another class, or one that declines the partial redraw, gets a replot of the
    // whole cursor layer instead.
    if (!chart || !chart->RedrawTopLayer(layer, [line](QCPPainter* p) { line->Paint(p); }, line->Strip()))
        layer->replot();
}

void TValueCursor::ChartAfterDraw() {
    if (!m_Links.points || !m_CursorVisible) return;
    // The column is fixed in pixels, so the time under it changes whenever the axis moves or is
    // scaled; that is why it is worked out anew at each call. If no sample is found there, the
    // rows keep their earlier texts.
    const double t = m_Links.chart->xAxis->pixelToCoord(m_CursorX);
    long k = 0;
    if (!FindSampleIndex(m_Trend, MakeTimeKey(FromAxisTime(t)), &k)) return;
    QTreeWidget* list = m_Widgets.cursorValues;
    const TMeasPointList& points = *m_Links.points;
    // Row i shows point i, so the tree must keep the order of the point list; the smaller count
    // bounds the loop when the two differ.
    const int rows = std::min(static_cast<int>(points.size()), list->topLevelItemCount());
    for (int i = 0; i < rows; ++i) list->topLevelItem(i)->setText(1, CursorText(points[i], k));
}

QString TValueCursor::CursorText(CMeasurePoint* point, long sampleIndex) const {
    QCPGraph* s = SeriesOf(m_Links, point);
    // Converts the common sample index to this point's own. With an offset of 20, index 120 reads
    // its sample 100, while index 15 gives -5 and so the no-value text.
    const long j = sampleIndex - point->GetCursorIndexOffset();
    if (!s || j < 0 || j >= s->data()->size()) return NO_CURSOR_VALUE;
    const double v = (s->data()->constBegin() + j)->value;
    if (point->IsDigital()) return U(v == DIGITAL_ON_VALUE ? point->GetOnHint() : point->GetOffHint());
    // The digital test above uses the stored value; an analogue one has its drawing shift taken
    // off first, so 25.0 stored with a shift of 5 reads 20.0.
    const double y = v - point->GetDrawingSettings()->shiftFactor;
    const std::string unit = point->GetUnit();
    if (unit.empty()) return QString::asprintf("%.1f", y);
    return QString::asprintf("%.1f %s", y, unit.c_str());
}
