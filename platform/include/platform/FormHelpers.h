#pragma once
// Small helpers for building forms in code: UTF-8 texts, object names that
// code and tests find controls by, and a control's integer tag.
#include <QObject>
#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace platform {

// A UTF-8 text of the program as a QString.
inline QString U(const char* utf8) { return QString::fromUtf8(utf8); }
inline QString U(const std::string& utf8) { return QString::fromStdString(utf8); }

// Gives a widget (or action, menu) its object name and returns it.
template <class W>
W* Named(W* object, const char* name) {
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

// The integer tag of a control (a dynamic property; 0 when unset or without a control).
int Tag(const QObject* control);
void SetTag(QObject* control, int tag);

// Runs handler when the widget (a label shown as a link) is clicked with the
// left button; the click goes no further.
void OnLeftClick(QWidget* widget, std::function<void()> handler);

}  // namespace platform
