#pragma once
// The application object of the system's GUI programs (library
// platform_widgets). An exception that escapes an event handler (a click, a
// timer, a queued call) is shown as an error message through the message
// hook and the program goes on with its next event, as a class library's
// message loop does; without this Qt would end the program, unsaved.
// Qt's own texts (dialog buttons, the file, colour and print dialogs) are
// Finnish, as the programs' own are.
#include <QApplication>
#include <QTranslator>

#include <string>

namespace platform {

class GuiApplication : public QApplication {
public:
    GuiApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows an exception's text as an error message (also for one that reaches a program's entry).
    static void ShowException(const std::string& text);

private:
    QTranslator m_QtTexts;
};

}  // namespace platform
