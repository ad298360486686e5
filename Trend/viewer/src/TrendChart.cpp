#include "TrendChart.h"

namespace {

// The chart's and a layer's registers of their series, which the classes
// keep for themselves and their subclasses; named through subclasses, which
// may name them.
struct ChartRegisters : QCustomPlot {
    static QList<QCPAbstractPlottable*>& Plottables(QCustomPlot& chart) { return chart.*(&ChartRegisters::mPlottables); }
    static QList<QCPGraph*>& Graphs(QCustomPlot& chart) { return chart.*(&ChartRegisters::mGraphs); }
};
struct LayerRegister : QCPLayer {
    static QList<QCPLayerable*>& Children(QCPLayer& layer) { return layer.*(&LayerRegister::mChildren); }
};

// Holds a register's entries aside while new series register, so that
// each one is checked against an empty register; the entries come back,
// the new ones after them, however the adding ends.
template <typename T>
class AsideRegister {
public:
    explicit AsideRegister(QList<T>& live) : m_Live(live) { m_Kept.swap(m_Live); }
    ~AsideRegister() {
        m_Kept.append(m_Live);
        m_Kept.swap(m_Live);
    }
    // The entries the latest series made go after the kept ones.
    void Keep() {
        m_Kept.append(m_Live);
        m_Live.clear();
    }
    AsideRegister(const AsideRegister&) = delete;
    AsideRegister& operator=(const AsideRegister&) = delete;

private:
    QList<T>& m_Live;
    QList<T> m_Kept;
};

}  // namespace

TTrendChart::TTrendChart(QWidget* parent) : QCustomPlot(parent) { setAutoAddPlottableToLegend(false); }

bool TTrendChart::RedrawTopLayer(QCPLayer* top, const std::function<void(QCPPainter*)>& paint, const QRect& strip) {
    if (!top || top != layer(layerCount() - 1) || top->mode() != QCPLayer::lmBuffered || mPaintBuffers.isEmpty() ||
        hasInvalidatedPaintBuffers())
        return false;
    // A buffered layer on top has the last buffer to itself.
    const QSharedPointer<QCPAbstractPaintBuffer>& buffer = mPaintBuffers.last();
    buffer->clear(Qt::transparent);
    if (QCPPainter* painter = buffer->startPainting()) {
        if (painter->isActive()) paint(painter);
        // The caller owns the painter, and it must end before donePainting.
        delete painter;
        buffer->donePainting();
    }
    buffer->setInvalidated(false);
    update(strip);
    return true;
}

std::vector<QCPGraph*> AddLineSeries(QCustomPlot& chart, int count) {
    std::vector<QCPGraph*> added;
    QCPLayer* layer = chart.currentLayer();
    if (count <= 0 || !layer || !chart.xAxis || !chart.yAxis) return added;
    added.reserve(static_cast<std::size_t>(count));
    const int first = chart.graphCount();
    AsideRegister<QCPAbstractPlottable*> plottables(ChartRegisters::Plottables(chart));
    AsideRegister<QCPGraph*> graphs(ChartRegisters::Graphs(chart));
    AsideRegister<QCPLayerable*> children(LayerRegister::Children(*layer));
    for (int i = 0; i < count; ++i) {
        auto* graph = new QCPGraph(chart.xAxis, chart.yAxis);
        plottables.Keep();
        graphs.Keep();
        children.Keep();
        graph->setName(QLatin1String("Graph ") + QString::number(first + i));
        added.push_back(graph);
    }
    return added;
}

void UseViewerLineDrawing(QCustomPlot& chart) {
    chart.setPlottingHint(QCP::phFastPolylines, true);
    chart.setNotAntialiasedElements(QCP::aePlottables);
}
