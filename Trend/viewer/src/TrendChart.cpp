#include "TrendChart.h"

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
        delete painter;
        buffer->donePainting();
    }
    buffer->setInvalidated(false);
    update(strip);
    return true;
}

void UseViewerLineDrawing(QCustomPlot& chart) {
    chart.setPlottingHint(QCP::phFastPolylines, true);
    chart.setNotAntialiasedElements(QCP::aePlottables);
}
