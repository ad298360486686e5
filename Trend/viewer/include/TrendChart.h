#pragma once
// The viewer's chart widget: a QCustomPlot that can redraw its top layer's
// own buffer alone and repaint only a strip of itself, so a thin mark on
// that layer (the value cursor) appears and goes without compositing the
// whole chart again. Its series get no legend entries: the chart shows no
// legend (the pictures draw their own), and with an entry for each series,
// adding or removing one re-lays the legend, so thousands of series took
// minutes to make and to clear.
#include <QRect>

#include <functional>
#include <vector>

#include "qcustomplot.h"

class TTrendChart : public QCustomPlot {
public:
    explicit TTrendChart(QWidget* parent = nullptr);

    // Clears the buffer of layer, which must be the top layer in buffered
    // mode, has paint draw into it and repaints strip. False (nothing done)
    // when the layer is not that or the buffers wait for a full replot.
    bool RedrawTopLayer(QCPLayer* layer, const std::function<void(QCPPainter*)>& paint, const QRect& strip);
};

// Adds count line series on the chart's key and value axes, named and
// ordered as addGraph names and orders them, in time linear in the series
// already there: addGraph checks each new series against every series and
// every layerable of its layer, so thousands added one by one took time
// growing with their square.
std::vector<QCPGraph*> AddLineSeries(QCustomPlot& chart, int count);

// How the viewer draws its lines. Wide pens cost many times a 1-pixel pen
// with the default polyline drawing, and antialiased wide segments still
// about 3.5 times: lines are drawn as single segments without antialiasing,
// which keeps a chart of many long series fast to redraw.
void UseViewerLineDrawing(QCustomPlot& chart);
