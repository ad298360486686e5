/*
 * Limits typing and pasting in a plain text editor: a printable key or a tab that no longer fits
 * is swallowed, and pasted text is cut to the space left.
 */
#include "LimitedMemo.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>

TLimitedMemo::TLimitedMemo(int maxLength, QWidget* parent) : QPlainTextEdit(parent), m_MaxLength(maxLength) {}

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
