/*
 * Remembers the span of finite values of each graph, so that the value axis can be fitted without
 * reading all points at every poll. Each entry carries the point count and the first and last key
 * it was made for. Appended, called after each single added point, and the pair BeforeDrop and
 * AfterDrop around a removal carry an entry forward; where they can't, Span scans the graph again.
 */
#include "ValueRanges.h"

#include <cmath>

void TValueRanges::Sign(Entry& e, const QCPGraph* series) {
    const auto data = series->data();
    e.count = data->size();
    e.firstKey = e.count ? data->constBegin()->key : 0;
    e.lastKey = e.count ? (data->constEnd() - 1)->key : 0;
}

// Compares only the count and the end keys, so a value altered in place goes unnoticed.
bool TValueRanges::InStep(const Entry& e, const QCPGraph* series) {
    if (!e.valid) return false;
    const auto data = series->data();
    if (data->size() != e.count) return false;
    return e.count == 0 || (data->constBegin()->key == e.firstKey && (data->constEnd() - 1)->key == e.lastKey);
}

void TValueRanges::Include(Entry& e, double v) {
    if (!std::isfinite(v)) return;
    if (!e.found) {
        e.range = QCPRange(v, v);
        e.found = true;
    } else {
        e.range.expand(v);
    }
}

void TValueRanges::Scan(Entry& e, QCPGraph* series) {
    // Finite values only: one infinity would span the axis to nowhere.
    e.found = false;
    for (const QCPGraphData& d : *series->data()) Include(e, d.value);
    e.valid = true;
    Sign(e, series);
}

void TValueRanges::Appended(QCPGraph* series) {
    Entry& e = m_Entries[series];
    const auto data = series->data();
    const int n = data->size();
    // In step before the append: one point fewer, the same first and (then) last key.
    const bool inStep = e.valid && e.count == n - 1 &&
                        (e.count == 0 || (data->constBegin()->key == e.firstKey && (data->constEnd() - 2)->key == e.lastKey));
    if (!inStep) {
        e.valid = false;
        return;
    }
    const double v = (data->constEnd() - 1)->value;
    // An emptied graph may still carry its old span; the first new value must start a fresh one.
    if (e.count == 0) e.found = false;
    Include(e, v);
    Sign(e, series);
}

void TValueRanges::BeforeDrop(QCPGraph* series, int count) {
    Entry& e = m_Entries[series];
    e.keepAtDrop = false;
    if (!InStep(e, series)) return;
    // Dropped values strictly inside the span leave it as it is.
    bool inside = true;
    // With a span from 2 to 9, dropping 3 and 5 changes nothing; dropping a 9 forces a scan, since
    // no other 9 may remain.
    auto it = series->data()->constBegin();
    for (int i = 0; i < count && it != series->data()->constEnd(); ++i, ++it)
        if (std::isfinite(it->value) && (it->value <= e.range.lower || it->value >= e.range.upper)) inside = false;
    e.keepAtDrop = inside;
}

void TValueRanges::AfterDrop(QCPGraph* series) {
    Entry& e = m_Entries[series];
    if (!e.keepAtDrop) {
        e.valid = false;
        return;
    }
    Sign(e, series);
    e.keepAtDrop = false;
}

QCPRange TValueRanges::Span(const std::vector<QCPGraph*>& series, bool& found) {
    found = false;
    QCPRange span;
    for (QCPGraph* s : series) {
        if (!s->visible() || s->data()->isEmpty()) continue;
        Entry& e = m_Entries[s];
        if (!InStep(e, s)) Scan(e, s);
        // A graph of gaps alone has no span to add.
        if (!e.found) continue;
        if (!found) {
            span = e.range;
            found = true;
        } else {
            span.expand(e.range);
        }
    }
    return span;
}
