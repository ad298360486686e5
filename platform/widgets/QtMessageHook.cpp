/*
 * Shows the platform's message requests as Qt message boxes. The installed hook moves the request
 * to the GUI thread, where the icon and buttons are mapped to Qt's, the box runs modally, and the
 * pressed button is mapped back to the result returned to the caller.
 */
#include "platform/QtMessageHook.h"

#include "platform/GuiCalls.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {
namespace {

QMessageBox::Icon ToQt(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ToQt(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::Ok: return QMessageBox::Ok;
    case MsgButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MsgButtons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

// The offered buttons matter when no listed button was returned: a box with just Ok then reports
// Ok, others Cancel.
MsgResult FromQt(int button, MsgButtons buttons) {
    switch (button) {
    case QMessageBox::Ok: return MsgResult::Ok;
    case QMessageBox::Yes: return MsgResult::Yes;
    case QMessageBox::No: return MsgResult::No;
    case QMessageBox::Retry: return MsgResult::Retry;
    case QMessageBox::Cancel: return MsgResult::Cancel;
    default: break;
    }
    // Closed with Escape or the window's close button.
    return buttons == MsgButtons::Ok ? MsgResult::Ok : MsgResult::Cancel;
}

MsgResult ShowOnGuiThread(const MessageRequest& r) {
    // An empty caption falls back to the application's display name.
    const QString caption = r.caption.empty() ? QGuiApplication::applicationDisplayName()
                                              : QString::fromStdString(r.caption);
    QMessageBox box(ToQt(r.icon), caption, QString::fromStdString(r.text), ToQt(r.buttons),
                    QApplication::activeWindow());
    return FromQt(box.exec(), r.buttons);
}

}  // namespace

void InstallQtMessageHook() {
    SetMessageHook([](const MessageRequest& r) {
        // Both the request and result are captured by reference, so RunOnGuiThread has to finish
        // the lambda before it returns.
        MsgResult result = MsgResult::Ok;
        RunOnGuiThread([&] { result = ShowOnGuiThread(r); });
        return result;
    });
}

}  // namespace platform
