#include "StatusPanel.h"

#include <QEvent>

TStatusPanel::TStatusPanel(int startWidth, QWidget* parent) : QLabel(parent) {
    // Never narrower than designed; wider up to its text when the bar has room.
    setMinimumWidth(startWidth);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

bool TStatusPanel::event(QEvent* event) {
    // The text changes from many places; the tip is taken when it is asked for.
    if (event->type() == QEvent::ToolTip) setToolTip(text());
    return QLabel::event(event);
}
