/*
 * A tree row that answers texts, colour and check box from its own members on request, so a cell
 * needs stored item data only where something was set on it.
 */
#include "ListRow.h"

#include <algorithm>
#include <utility>

#include <QBrush>

#include "TrendSeries.h"

TListRow::TListRow(int columns, Texts texts, int colour, Box box)
    : m_Texts(std::move(texts)), m_Columns(std::clamp(columns, 0, kMaxColumns)), m_Colour(colour), m_Box(box) {}

QVariant TListRow::data(int column, int role) const {
    // A cell set on the item itself wins over the row's own.
    QVariant set = QTreeWidgetItem::data(column, role);
    if (set.isValid() || column < 0 || column >= m_Columns) return set;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return QString::fromStdString(m_Texts[static_cast<std::size_t>(column)]);
    case Qt::ForegroundRole:
        return QBrush(FromTColor(m_Colour));
    case Qt::CheckStateRole:
        if (column != 0 || m_Box == Box::None) return set;
        return static_cast<int>(m_Box == Box::Checked ? Qt::Checked : Qt::Unchecked);
    default:
        return set;
    }
}

// The copy constructor carries the row's own members along; the base clone would return a plain
// QTreeWidgetItem without them.
QTreeWidgetItem* TListRow::clone() const { return new TListRow(*this); }
