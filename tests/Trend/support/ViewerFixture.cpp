/*
 * Gives each viewer test its own program folder and records what the window does to the outside:
 * message boxes, selection dialogs and started programs. SetUp must run first, because the helpers
 * build their paths from m_Folder. A test fills the folder, then calls MakeWindow, and reads the
 * records afterwards.
 */
#include "ViewerFixture.h"

#include <QApplication>
#include <QAction>
#include <QToolBar>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "OnlineConnectionSelector.h"
#include "Probe.h"
#include "platform/MessageBox.h"

bool ToolBarShows(QToolBar* bar, QWidget* widget) {
    // The action is asked, not the widget, so the answer holds even when the window is not shown.
    // A widget that is not on the bar gives false.
    for (QAction* a : bar->actions())
        if (bar->widgetForAction(a) == widget) return a->isVisible();
    return false;
}

void ViewerTest::SetUp() {
    m_Dir = std::make_unique<testsupport::TempDir>();
    m_Folder = m_Dir->Path();
    // A connection server that a viewer starts logs into the test's folder.
    setenv("XDG_STATE_HOME", (m_Folder + "/state").c_str(), 1);
    ProbeReset();
    platform::SetMessageHook([this](const platform::MessageRequest& r) {
        m_Messages.push_back(r);
        return platform::MsgResult::Ok;
    });
}

void ViewerTest::TearDown() {
    // The hook captures this fixture, so it must go before the fixture does.
    platform::SetMessageHook(nullptr);
    m_Dir.reset();
}

void ViewerTest::InstallPlugin(const std::string& target, const std::string& fileName) {
    const std::string built = std::string(TREND_PLUGIN_DIR) + "/lib" + target + ".so";
    // Throws if the plug-in was not built or fileName already exists.
    std::filesystem::copy_file(built, m_Folder + "/" + fileName);
}

void ViewerTest::InstallRecorderProgram(const std::string& name) {
    const std::string path = m_Folder + "/" + name;
    // The script writes a temporary file and renames it, so ReadArgs never finds a half-written
    // one.
    std::ofstream(path) << "#!/bin/sh\necho \"$@\" > \"" << path << ".args.tmp\"\nmv \"" << path
                        << ".args.tmp\" \"" << path << ".args\"\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

std::string ViewerTest::ReadArgs(const std::string& name) {
    const std::string path = m_Folder + "/" + name + ".args";
    // The program runs on its own, so its file is waited for. Arguments come back joined by
    // spaces: "a b" and "c" read as "a b c".
    if (!WaitUntil([&] { return std::filesystem::exists(path); })) return "<not started>";
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

void ViewerTest::WriteIni(const std::string& text) { std::ofstream(IniPath()) << text; }

std::unique_ptr<TMainTrendiForm> ViewerTest::MakeWindow(const std::vector<std::string>& params) {
    TViewerOptions o;
    o.programFolder = m_Folder;
    o.programPath = m_Folder + "/Plotwatch";
    o.args.push_back(o.programPath);
    o.args.insert(o.args.end(), params.begin(), params.end());
    // Each test's own simulator window, so parallel tests never meet.
    o.simulatorWindowTitle = "SMS Simulaattori " + m_Folder;
    // m_Selector is looked up when the dialog comes, so a test may set it after making the window.
    o.runSelector = [this](TFormOnlineConnectionSelector& dialog) {
        ++m_SelectorShown;
        if (m_Selector) return m_Selector(dialog);
        dialog.reject();
        return dialog.result();
    };
    return std::make_unique<TMainTrendiForm>(o);
}

std::vector<std::string> ViewerTest::MessageTexts() const {
    std::vector<std::string> texts;
    for (const auto& m : m_Messages) texts.push_back(m.text);
    return texts;
}
