#pragma once
// Shared pieces of the viewer's tests: a QApplication for the process, a
// program folder in a temporary directory, recorded message boxes, and a
// window built on that folder.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Main.h"
#include "platform/MessageBox.h"
#include "testsupport/Ports.h"
#include "testsupport/QuietOutput.h"
#include "testsupport/TempDir.h"
#include "testsupport/Waits.h"

class QToolBar;
class QWidget;
// Whether the tool bar shows the widget (its action's visibility).
bool ToolBarShows(QToolBar* bar, QWidget* widget);

using testsupport::FreeTcpPort;
using testsupport::WaitUntil;
using testsupport::WithQuietOutput;

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Links the test plug-in built as lib<target>.so into the program folder
    // under fileName (which should end in "_Connection.so").
    void InstallPlugin(const std::string& target, const std::string& fileName);
    // A shell script in the program folder named name that records its
    // arguments in <name>.args.
    void InstallRecorderProgram(const std::string& name);
    std::string ReadArgs(const std::string& name);
    void WriteIni(const std::string& text);
    std::string IniPath() const { return m_Folder + "/Plotwatch.ini"; }

    // A window on the program folder, with these parameters after the program's path.
    std::unique_ptr<TMainTrendiForm> MakeWindow(const std::vector<std::string>& params = {});

    std::unique_ptr<testsupport::TempDir> m_Dir;
    std::string m_Folder;
    std::vector<platform::MessageRequest> m_Messages;
    std::vector<std::string> MessageTexts() const;
    // Answers the selection dialog when the window shows it; null = cancel.
    std::function<int(TFormOnlineConnectionSelector&)> m_Selector;
    int m_SelectorShown = 0;
};
