/*
 * Keeps an integer on a QObject as a dynamic property and runs a handler on left-button releases
 * through an event filter.
 */
#include "platform/FormHelpers.h"

#include <QEvent>
#include <QMouseEvent>
#include <QVariant>
#include <QWidget>

namespace platform {

// A property that was never set reads as 0, the same as a stored 0.
int Tag(const QObject* control) { return control ? control->property("Tag").toInt() : 0; }
void SetTag(QObject* control, int tag) { control->setProperty("Tag", tag); }

namespace {

// Lives as the widget's child, so it goes with the widget.
class LeftClickFilter : public QObject {
public:
    LeftClickFilter(QWidget* widget, std::function<void()> handler)
        : QObject(widget), m_Handler(std::move(handler)) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonRelease ||
            static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        m_Handler();
        return true;
    }

private:
    std::function<void()> m_Handler;
};

}  // namespace

// The newest filter runs first and consumes the release, so a second handler on a widget silences
// the earlier one.
void OnLeftClick(QWidget* widget, std::function<void()> handler) {
    widget->installEventFilter(new LeftClickFilter(widget, std::move(handler)));
}

}  // namespace platform
