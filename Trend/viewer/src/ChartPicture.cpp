/*
 * Composes a picture of the chart with a legend strip below it, then prints it or puts it on the
 * clipboard. Both commands start from CreateChartPicture, which signals failure with a null image;
 * the commands turn that into an operator message. Legend places and the print rectangle are
 * computed by separate functions that touch no widgets. Printing goes through a replaceable dialog
 * callback first, and a cancelled dialog ends the command without a message.
 */
#include "ChartPicture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>

#include <algorithm>

#include "Message.h"
#include "TrendSeries.h"
#include "platform/MessageBox.h"
#include "qcustomplot.h"

namespace {

// "device point (unit)"; a point whose device the connection does not know
// begins with an empty name.
QString LegendText(const TTrendLinks& links, CMeasurePoint* point) {
    // A missing connection is treated like an unknown device, so the entry still shows the point's
    // name and unit.
    CDevice* device = links.connection ? links.connection->GetDevice(point->GetParentDeviceID()) : nullptr;
    const std::string name = device ? device->GetName() : std::string();
    return QString::fromStdString(name + " " + point->GetName() + " (" + point->GetUnit() + ")");
}

// Requires a non-null point list, which CreateChartPicture checks before calling.
void DrawLegend(QPainter& painter, const TTrendLinks& links, int chartHeight) {
    int k = 0;
    for (CMeasurePoint* point : *links.points) {
        TDrawingSettings* drawing = point->GetDrawingSettings();
        if (drawing->hidden) continue;
        // The counter advances only for visible points, so hidden ones leave no gap in the legend.
        const QPoint at = LegendEntryOrigin(k++, chartHeight);
        painter.fillRect(QRect(at.x(), at.y() + 5, 8, 8), FromTColor(drawing->penColor));
        painter.setPen(Qt::white);
        const QFontMetrics metrics(painter.font());
        // drawText places the baseline, not the top, of the text; adding the ascent keeps the
        // letters below the entry's origin.
        painter.drawText(QPoint(at.x() + 15, at.y() + metrics.ascent()), LegendText(links, point));
    }
}

}  // namespace

// Entries fill a column downwards before the next begins: k = 0 lies at (20, chartHeight + 10), k
// = 1 is 15 pixels lower, and k = LEGEND_ROWS is back at the top, one column width to the right.
QPoint LegendEntryOrigin(int k, int chartHeight) {
    return {20 + LEGEND_COLUMN_WIDTH * (k / LEGEND_ROWS), chartHeight + 10 + 15 * (k % LEGEND_ROWS)};
}

// Centres the picture on the page at the largest whole scale that fits. A 300x200 picture on a
// 1000x700 page gets scale 3, so it is 900x600 at (50, 50). An 800x400 picture on a 600x400 page
// has whole scale 0, falls back to 0.75 and becomes 600x300 at (0, 50).
QRect PrintRectangle(QSize page, QSize picture) {
    // Also guards the divisions below; callers recognise the empty rectangle as "nothing to
    // print".
    if (picture.width() <= 0 || picture.height() <= 0) return {};
    const int cx = page.width() / 2, cy = page.height() / 2;
    const int whole = std::min(page.width() / picture.width(), page.height() / picture.height());
    // A picture larger than the page would get scale 0 and a blank page: it
    // is shrunk to fit instead.
    const double s = whole > 0 ? whole
                               : std::min(double(page.width()) / picture.width(), double(page.height()) / picture.height());
    const double halfW = picture.width() * s * 0.5, halfH = picture.height() * s * 0.5;
    const int left = static_cast<int>(cx - halfW), top = static_cast<int>(cy - halfH);
    const int right = static_cast<int>(cx + halfW), bottom = static_cast<int>(cy + halfH);
    // Built from a size because QRect's two-corner constructor counts the bottom right corner as
    // inside, which would add a pixel each way.
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

QImage CreateChartPicture(const TTrendLinks& links) {
    if (!links.points || !links.chart) return {};
    const QPixmap chart = links.chart->toPixmap(links.chart->width(), links.chart->height(), 1.0);
    if (chart.isNull()) return {};
    QImage picture(chart.width(), chart.height() + LEGEND_STRIP_HEIGHT, QImage::Format_RGB32);
    if (picture.isNull()) return {};
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, chart);
    painter.fillRect(QRect(0, chart.height(), picture.width(), LEGEND_STRIP_HEIGHT), Qt::black);
    DrawLegend(painter, links, chart.height());
    return picture;
}

bool PrintPicture(QPrinter& printer, const QImage& picture) {
    if (picture.isNull()) return false;
    // Set before the painter begins, so that the first page and the width and height read below
    // are already landscape.
    printer.setPageOrientation(QPageLayout::Landscape);
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    const QRect target = PrintRectangle(QSize(printer.width(), printer.height()), picture.size());
    if (target.isEmpty()) {
        painter.end();
        return false;
    }
    painter.drawImage(target, picture);
    // The result of end() is passed on, so a failure while finishing the job also reaches the
    // operator.
    return painter.end();
}

TChartPictures::TChartPictures(TTrendLinks links, QWidget* window) : m_Links(links), m_Window(window) {
    // The callback captures this, so it must not be called after the object is gone. It returns
    // true only when the operator accepts the dialog.
    runPrintDialog = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, m_Window);
        dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintSelection);
        dialog.setMinMax(1, 1);
        return dialog.exec() == QDialog::Accepted;
    };
}

void TChartPictures::BitBtn_PrintClick() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setFromTo(1, 1);
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setDocName(m_Window ? m_Window->windowTitle() : QString());
    if (!runPrintDialog(printer)) return;
    if (!PrintPicture(printer, CreateChartPicture(m_Links))) platform::ShowMessage(GetMessageText("ERROR_PRINT"));
}

// The picture goes to the clipboard only here, at the operator's command:
// the timed pictures are taken from the chart directly, so they never
// replace what the operator has copied.
void TChartPictures::BitBtn_CopyClick() {
    const QImage picture = CreateChartPicture(m_Links);
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (picture.isNull() || !clipboard) {
        platform::ShowMessage(GetMessageText("ERROR_CLIPBOARD"));
        return;
    }
    clipboard->setImage(picture);
}
