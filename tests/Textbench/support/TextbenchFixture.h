#pragma once
// Shared pieces of the simulator's tests: a QApplication for the process, a
// program folder in a temporary directory, recorded message boxes, and a
// main window on that folder with a close endpoint of its own.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MainForm.h"
#include "SettingsDialog.h"
#include "testsupport/TempDir.h"
#include "testsupport/Waits.h"

using testsupport::WaitUntil;

class TextbenchTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string IniPath() const { return m_Folder + "/Textbench.ini"; }
    void WriteIni(const std::string& text);
    std::string ReadProgramFile(const std::string& name) const;

    // The options of a simulator in the program folder with these arguments
    // after the program's path.
    TTextbenchOptions Options(const std::vector<std::string>& params = {});
    std::unique_ptr<TMainForm> MakeWindow(const std::vector<std::string>& params = {});

    std::vector<std::string> MessageTexts() const { return m_Messages; }

    std::unique_ptr<testsupport::TempDir> m_Dir;
    std::string m_Folder;
    std::vector<std::string> m_Messages;
    // Answers the settings dialog when the window shows it (default: cancel).
    std::function<int(TSettingsDlg&)> m_Dialog;
    int m_DialogShown = 0;
    std::string m_WindowTitle;   // unique per test, so parallel tests do not meet
};
