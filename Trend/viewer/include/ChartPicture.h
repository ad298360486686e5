#pragma once
// The chart as a picture: the chart as it is drawn, with a black legend
// strip below it that names every visible drawn point in its pen colour.
// The picture is printed on one landscape page, copied to the clipboard or
// saved as a JPEG file by the scheduler.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>

#include "TrendLinks.h"

class QPrinter;
class QWidget;

constexpr int LEGEND_STRIP_HEIGHT = 100;
constexpr int LEGEND_ROWS = 5;
constexpr int LEGEND_COLUMN_WIDTH = 230;

// Top-left corner of the k-th drawn legend entry of a picture whose chart part is chartHeight high.
QPoint LegendEntryOrigin(int k, int chartHeight);

// The rectangle a picture is printed into on a page of the given size (printer
// pixels): scaled by the largest whole factor that fits (shrunk to fit when
// it is larger than the page) and centred.
QRect PrintRectangle(QSize page, QSize picture);

// The picture of the chart with its legend strip; a null image when no points are drawn.
QImage CreateChartPicture(const TTrendLinks& links);

// Prints a picture on the printer's page, landscape, into PrintRectangle; false on any failure.
bool PrintPicture(QPrinter& printer, const QImage& picture);

// The print and copy commands of the main window.
class TChartPictures {
public:
    explicit TChartPictures(TTrendLinks links, QWidget* window);

    // Runs the print dialog; true when the operator chose to print. Tests put their own answer here.
    std::function<bool(QPrinter&)> runPrintDialog;

    void BitBtn_PrintClick();
    void BitBtn_CopyClick();

private:
    TTrendLinks m_Links;
    QWidget* m_Window;
};
