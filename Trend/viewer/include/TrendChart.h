#pragma once
// The viewer's chart widget: a QCustomPlot that can redraw its top layer's
// own buffer alone and repaint only a strip of itself, so a thin mark on
// that layer (the value cursor) appears and goes without compositing the
// whole chart again.
#include <QRect>

#include <functional>

#include "qcustomplot.h"

class TTrendChart : public QCustomPlot {
public:
    using QCustomPlot::QCustomPlot;

    // Clears the buffer of layer, which must be the top layer in buffered
    // mode, has paint draw into it and repaints strip. False (nothing done)
    // when the layer is not that or the buffers wait for a full replot.
    bool RedrawTopLayer(QCPLayer* layer, const std::function<void(QCPPainter*)>& paint, const QRect& strip);
};

// How the viewer draws its lines. Wide pens cost many times a 1-pixel pen
// with the default polyline drawing, and antialiased wide segments still
// about 3.5 times: lines are drawn as single segments without antialiasing,
// which keeps a chart of many long series fast to redraw.
void UseViewerLineDrawing(QCustomPlot& chart);
