/*
 * Gives a test its own program folder and plays the user towards the window. SetUp fills the
 * folder and catches message boxes, Options points a window at that folder, and MakeWindow
 * constructs it without starting it; the tests call FormCreate themselves.
 */
#include "TextbenchFixture.h"

#include <QApplication>
#include <QDialog>

#include <unistd.h>

#include "platform/MessageBox.h"
#include "testsupport/Files.h"

void TextbenchTest::SetUp() {
    // A closed main window must not end the test program's application.
    QApplication::setQuitOnLastWindowClosed(false);
    m_Dir = std::make_unique<testsupport::TempDir>();
    m_Folder = m_Dir->Path();
    // The keyword lists lie beside the program, as the build puts them.
    for (const char* set : {"QM-850", "QM-380", "QM-270"}) {
        const std::string name = std::string(set) + " keywords.txt";
        testsupport::WriteFile(m_Folder + "/" + name, testsupport::ReadFile(std::string(TARVIX_BIN_DIR) + "/" + name));
    }
    // The process id separates programs running side by side, and the test's name separates tests
    // within one.
    m_WindowTitle = "SMS Simulaattori test " + std::to_string(::getpid()) + " " +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Answering at once keeps a message from blocking the test. The hook uses this object, so
    // TearDown has to take it away.
    platform::SetMessageHook([this](const platform::MessageRequest& r) {
        m_Messages.push_back(r.text);
        return platform::MsgResult::Ok;
    });
}

void TextbenchTest::TearDown() {
    platform::SetMessageHook(nullptr);
    m_Dir.reset();
}

void TextbenchTest::WriteIni(const std::string& text) { testsupport::WriteFile(IniPath(), text); }

std::string TextbenchTest::ReadProgramFile(const std::string& name) const {
    return testsupport::ReadFile(m_Folder + "/" + name);
}

TTextbenchOptions TextbenchTest::Options(const std::vector<std::string>& params) {
    TTextbenchOptions o;
    o.programFolder = m_Folder;
    o.programPath = m_Folder + "/Textbench";
    o.currentFolder = m_Folder;
    // The program's path comes first, as in argv, so the parameters start at index 1.
    o.args.push_back(o.programPath);
    o.args.insert(o.args.end(), params.begin(), params.end());
    o.windowTitle = m_WindowTitle;
    o.runSettingsDialog = [this](TSettingsDlg& dialog) {
        ++m_DialogShown;
        // Without a handler from the test the dialog counts as cancelled.
        return m_Dialog ? m_Dialog(dialog) : int(QDialog::Rejected);
    };
    return o;
}

std::unique_ptr<TMainForm> TextbenchTest::MakeWindow(const std::vector<std::string>& params) {
    return std::make_unique<TMainForm>(Options(params));
}
