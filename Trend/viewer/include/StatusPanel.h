#pragma once
// A panel of the status bar: it starts at its designed width and grows to
// its text where the window has room, and its tool tip is the whole text,
// so a long path or a time is never lost to the panel's edge.
#include <QLabel>

class TStatusPanel : public QLabel {
public:
    TStatusPanel(int startWidth, QWidget* parent);

protected:
    bool event(QEvent* event) override;
};
