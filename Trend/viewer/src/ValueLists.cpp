/*
 * Shows the latest samples of one measuring point as text, together with its minimum, maximum and
 * average. A pick in the combo box clears the text and appends the tail of the point's series line
 * by line, and each line also refreshes the three statistics. The combo's entries must stand in
 * the order of the point list, since the picked row is used directly as the index into it.
 */
#include "ValueLists.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include "ChartTime.h"
#include "platform/FormHelpers.h"
#include "qcustomplot.h"

using platform::Named;
using platform::U;

namespace {

// The unit is joined on afterwards rather than put into the format string, so a unit such as %
// cannot be taken for a conversion.
QString StatisticText(const TMeasData& sample, const QString& unit) {
    return QString::asprintf("%.1f ", sample.value) + unit +
           U(" (" + platform::FormatDateTime("dd.mm.yyyy hh:nn:ss", sample.time) + ")");
}

}  // namespace

// Draws background and text itself instead of calling the base class, so the style adds no focus
// frame, icon or check mark. The text is indented by one pixel.
void TMeasureItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& pal = option.palette;
    painter->fillRect(option.rect, selected ? pal.highlight() : pal.base());
    painter->setPen(selected ? pal.color(QPalette::HighlightedText) : QColor(Qt::black));
    const QRect textRect = option.rect.adjusted(1, 0, 0, 0);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop, index.data(Qt::DisplayRole).toString());
}

QSize TMeasureItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Only the width comes from the base class; the height is the same for every entry, whatever
    // the font.
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), MEASURE_ITEM_HEIGHT);
}

TValueLists::TValueLists(TTrendLinks links, QComboBox* combo, QWidget* tab)
    : ComboBox_Measure(combo), m_Links(links) {
    BuildControls(tab);
    // The combo box is the delegate's parent and so deletes it; setItemDelegate does not take
    // ownership.
    ComboBox_Measure->setItemDelegate(new TMeasureItemDelegate(ComboBox_Measure));
    // Only the operator's pick refreshes the list, not a refill of the entries.
    QObject::connect(ComboBox_Measure, &QComboBox::activated, [this] { ComboBox_MeasureChange(); });
}

void TValueLists::BuildControls(QWidget* tab) {
    // Reuses the tab's box layout if it has one. The combo is taken out of it first, as a widget
    // can belong to one layout only and is about to move into the grid.
    auto* layout = qobject_cast<QVBoxLayout*>(tab->layout());
    if (!layout) layout = new QVBoxLayout(tab);
    layout->removeWidget(ComboBox_Measure);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(U("Mittaus:"), tab), 0, 0);
    grid->addWidget(ComboBox_Measure, 0, 1);
    const char* captions[] = {"Minimi:", "Maksimi:", "Keskiarvo:"};
    const char* names[] = {"Label_Min", "Label_Max", "Label_Average"};
    // Addresses of the members, so that the loop can fill them; captions, names and labels must
    // keep the same order.
    QLabel** labels[] = {&Label_Min, &Label_Max, &Label_Average};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(U(captions[i]), tab), i + 1, 0);
        *labels[i] = Named(new QLabel(U("0"), tab), names[i]);
        grid->addWidget(*labels[i], i + 1, 1);
    }
    grid->setColumnStretch(1, 1);
    // Positions 0, 1 and 2 place grid, heading and text box above whatever the layout already
    // holds. The stretch of 1 lets the text box take spare height.
    layout->insertLayout(0, grid);
    layout->insertWidget(1, new QLabel(U("100 viimeisintä mittausarvoa:"), tab));
    Memo_Values = Named(new QPlainTextEdit(tab), "Memo_Values");
    Memo_Values->setReadOnly(true);
    Memo_Values->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo_Values->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->insertWidget(2, Memo_Values, 1);
}

void TValueLists::ComboBox_MeasureChange() {
    // All checks come before ClearValues, so a pick without a valid point, series or sample leaves
    // the previous text and statistics standing.
    if (!m_Links.points || ComboBox_Measure->count() == 0) return;
    const int item = ComboBox_Measure->currentIndex();
    if (item < 0 || item >= static_cast<int>(m_Links.points->size())) return;
    CMeasurePoint* point = (*m_Links.points)[item];
    const int s = point->GetDrawingSettings()->seriesIndex;
    if (s < 0 || s >= static_cast<int>(m_Links.series.size())) return;
    const auto data = m_Links.series[s]->data();
    const int count = data->size();
    if (count == 0) return;

    ClearValues();
    // Starts at the tail of the series: with a limit of 100, 250 samples start at index 150, and
    // 40 samples start at 0.
    const int first = count > VALUE_LIST_LINES ? count - VALUE_LIST_LINES : 0;
    // The series holds the values as drawn, shift included; subtracting it gives the value to
    // list.
    const double offset = point->GetDrawingSettings()->shiftFactor;
    for (auto it = data->constBegin() + first; it != data->constEnd(); ++it)
        AddValueLine(point, FromAxisTime(it->key), it->value - offset);
}

void TValueLists::AddValueLine(CMeasurePoint* point, platform::TDateTime time, double value) {
    if (m_Lines > VALUE_LIST_LINES) {
        QTextCursor c(Memo_Values->document()->firstBlock());
        c.select(QTextCursor::BlockUnderCursor);
        c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        --m_Lines;
    }
    const QString unit = U(point->GetUnit());
    // The comma rule covers the value and the unit alike.
    QString text = QString::asprintf("%.1f ", value) + unit;
    text.replace('.', ',');
    Memo_Values->appendPlainText(U(platform::FormatDateTime("dd.mm.yy hh:nn:ss", time)) + '\t' + text);
    ++m_Lines;

    // The statistics are read from the point, not computed from the listed lines, so they can
    // cover samples that are no longer in the text.
    Label_Min->setText(StatisticText(point->GetMinValue(), unit));
    Label_Max->setText(StatisticText(point->GetMaxValue(), unit));
    Label_Average->setText(QString::asprintf("%.1f ", point->GetAverage()) + unit);
}

// Text and line counter are reset together, because AddValueLine goes by the counter when it
// removes the oldest line.
void TValueLists::ClearValues() {
    Memo_Values->clear();
    m_Lines = 0;
}
