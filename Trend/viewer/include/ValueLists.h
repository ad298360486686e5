#pragma once
// The tab "Mittausarvot": for the drawn point picked in the measurement
// choice, its last 100 values as text lines with their times, and its
// smallest, largest and average value since the point was created. The
// list is made when a point is picked and does not follow new values.
#include <QStyledItemDelegate>

#include "TrendLinks.h"
#include "platform/DateTime.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QWidget;

constexpr int VALUE_LIST_LINES = 100;
constexpr int MEASURE_ITEM_HEIGHT = 16;

// The measurement choice's entries: fixed height, the selected one in the
// highlight colours, the text at one pixel from the left edge.
class TMeasureItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class TValueLists {
public:
    // combo is ComboBox_Measure (filled by the point lists) inside tab, the
    // values tab, which gets the labels and the memo below it.
    TValueLists(TTrendLinks links, QComboBox* combo, QWidget* tab);

    void ComboBox_MeasureChange();
    void AddValueLine(CMeasurePoint* point, platform::TDateTime time, double value);
    // The log view's return to online empties the memo.
    void ClearValues();

    QComboBox* ComboBox_Measure;
    QLabel* Label_Min = nullptr;
    QLabel* Label_Max = nullptr;
    QLabel* Label_Average = nullptr;
    QPlainTextEdit* Memo_Values = nullptr;

private:
    void BuildControls(QWidget* tab);

    TTrendLinks m_Links;
    int m_Lines = 0;   // lines in Memo_Values
};
