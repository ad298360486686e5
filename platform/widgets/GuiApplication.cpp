/*
 * An exception thrown in an event handler is kept from leaving Qt's event loop: notify, through
 * which Qt delivers events, catches it and hands its text to ShowException, which traces the text
 * and then shows it in an error box.
 */
#include "platform/GuiApplication.h"

#include <QLibraryInfo>
#include <QLocale>

#include <exception>
#include <string>

#include "platform/DebugOut.h"
#include "platform/MessageBox.h"

namespace platform {
GuiApplication::GuiApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // Without the translations installed Qt's texts stay English; nothing else changes.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (m_QtTexts.load(QLocale(QLocale::Finnish, QLocale::Finland), "qtbase", "_", folder))
        installTranslator(&m_QtTexts);
    else
        OutputDebugString("Qt's Finnish texts not found in " + folder.toStdString());
}

void GuiApplication::ShowException(const std::string& text) {
    OutputDebugString("Exception: " + text);
    MessageRequest r;
    r.text = text;
    r.icon = MsgIcon::Error;
    ShowMessageBox(r);
}

bool GuiApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(e.what());
    } catch (...) {
        ShowException("Odottamaton virhe!");
    }
    // Reached only after an exception: Qt is told that the event was not handled.
    return false;
}

}  // namespace platform
