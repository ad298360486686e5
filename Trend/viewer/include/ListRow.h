#pragma once
// A row of the polling and cursor value lists. It keeps its texts, its
// colour and its check box in plain members and gives them to the view
// when asked for them: a log's lists may have thousands of rows, and a row
// set up cell by cell keeps a record for every cell.
// A cell set later (a cursor value, a box ticked) is kept by the item as
// any item's is, and shown in place of the row's own.
#include <QTreeWidgetItem>

#include <array>
#include <string>

class TListRow : public QTreeWidgetItem {
public:
    enum class Box { None, Checked, Unchecked };
    static constexpr int kMaxColumns = 4;
    using Texts = std::array<std::string, kMaxColumns>;

    // columns: how many the row has; texts: theirs, as UTF-8; colour: a
    // TColor, the text colour of every column; box: a check box in the
    // first column, or none.
    TListRow(int columns, Texts texts, int colour, Box box);

    QVariant data(int column, int role) const override;
    QTreeWidgetItem* clone() const override;

private:
    Texts m_Texts;
    int m_Columns;
    int m_Colour;
    Box m_Box;
};
