#pragma once
// The value range of each line series, kept as samples come and go, so the
// automatic value axis needs no pass over every point of every series each
// cycle. A series is scanned again only when points that may have held its
// smallest or largest value were dropped, or when its points changed
// elsewhere (cleared, replaced), which shows as a changed count or end key.
#include <unordered_map>
#include <vector>

#include "qcustomplot.h"

class TValueRanges {
public:
    // After one point was appended to the series.
    void Appended(QCPGraph* series);
    // Before count points are dropped from the front of the series, and after.
    void BeforeDrop(QCPGraph* series, int count);
    void AfterDrop(QCPGraph* series);
    // The span of the finite values of the visible, non-empty series; found
    // is false when there is none.
    QCPRange Span(const std::vector<QCPGraph*>& series, bool& found);

private:
    struct Entry {
        bool valid = false;    // range and signature describe the data
        bool found = false;    // the data holds a finite value
        QCPRange range;
        int count = 0;
        double firstKey = 0;
        double lastKey = 0;
        bool keepAtDrop = false;
    };
    static void Sign(Entry& e, const QCPGraph* series);
    static bool InStep(const Entry& e, const QCPGraph* series);
    static void Scan(Entry& e, QCPGraph* series);
    // Widens the entry's range to a finite value; others count for nothing.
    static void Include(Entry& e, double v);

    std::unordered_map<const QCPGraph*, Entry> m_Entries;
};
