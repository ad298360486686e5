#include "LimitedMemo.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>

TLimitedMemo::TLimitedMemo(int maxLength, QWidget* parent) : QPlainTextEdit(parent), m_MaxLength(maxLength) {}

void TLimitedMemo::SetProgramText(const QString& text) {
    qsizetype keep = text.size();
    if (keep > m_MaxLength) {
        keep = m_MaxLength;
        // A character outside the basic plane is not split in two.
        if (text.at(keep - 1).isHighSurrogate()) --keep;
    }
    const QString kept = text.left(keep);
    m_CutText = keep < text.size() ? kept : QString();
    setPlainText(kept);
}

bool TLimitedMemo::HoldsCutText() const { return !m_CutText.isEmpty() && toPlainText() == m_CutText; }

int TLimitedMemo::Room() const {
    const QTextCursor c = textCursor();
    // Selected text counts as free because the insertion replaces it: with a limit of 160, 160
    // characters and 10 of them selected, the room is 10.
    const int length = toPlainText().size() - (c.selectionEnd() - c.selectionStart());
    return m_MaxLength - length;
}

void TLimitedMemo::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    const bool inserts = !text.isEmpty() && (text.at(0).isPrint() || text == "\t");
    if (inserts && Room() < text.size()) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TLimitedMemo::insertFromMimeData(const QMimeData* source) {
    if (!source || !source->hasText()) return;
    const int room = Room();
    if (room <= 0) return;
    insertPlainText(source->text().left(room));
}
