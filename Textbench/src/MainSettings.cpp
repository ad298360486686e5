// The main window's side of the settings: the INI file, the settings dialog
// and the message log it switches.
#include "MainForm.h"

#include "GsmRelay.h"

#include <QAction>
#include <QDialog>
#include <QToolButton>

#include "SettingsDialog.h"

namespace {

constexpr const char* VIEW_TREE = "Tree";
constexpr const char* VIEW_MEMO = "Memo";

}  // namespace

std::string TMainForm::IniPath() const { return SettingsFilePath(m_Options.programPath); }

void TMainForm::LoadSettings() {
    TStoredWindow stored;
    ReadSettingsFile(IniPath(), m_Settings, stored);
    move(stored.left, stored.top);
    resize(stored.width, stored.height);
    if (stored.view == VIEW_TREE)
        Puunkymikkuna1Click();
    else
        Tekstiikkunassa1Click();
    // Each keyword set marks its own item when its file can be read; the
    // signal is raised without toggling the item's mark first.
    const std::vector<QAction*> sets = KeywordSetItems();
    if (stored.keywords >= 0 && stored.keywords < static_cast<int>(sets.size()))
        emit sets[stored.keywords]->triggered(sets[stored.keywords]->isChecked());
}

void TMainForm::SaveSettings() {
    TStoredWindow stored;
    stored.left = x();
    stored.top = y();
    stored.width = width();
    stored.height = height();
    stored.view = Puunkymikkuna1->isChecked() ? VIEW_TREE : VIEW_MEMO;
    stored.keywords = 0;
    const std::vector<QAction*> sets = KeywordSetItems();
    for (size_t i = 0; i < sets.size(); ++i) {
        if (sets[i]->isChecked()) {
            stored.keywords = static_cast<int>(i);
            break;
        }
    }
    WriteSettingsFile(IniPath(), m_Settings, stored);
}

void TMainForm::Asetukset1Click() {
    TSettingsDlg dialog(this, m_Options.currentFolder);
    dialog.SetSettings(m_Settings);
    if (m_GsmRelay->Handle()) dialog.LockGsmSettings();
    const int result = m_Options.runSettingsDialog ? m_Options.runSettingsDialog(dialog) : dialog.exec();
    if (result != QDialog::Accepted) return;
    dialog.GetSettings(&m_Settings);
    ToolButtonModemOn->setEnabled(m_Settings.gsmModem.comPort != 0);
    if (m_Settings.logToFile)
        OpenMessageLog();
    else
        CloseMessageLog();
    // The INI file is written at shut-down.
}

void TMainForm::OpenMessageLog() { m_MessageLog.Open(m_Options.programFolder, m_Settings.logFileName); }

void TMainForm::CloseMessageLog() { m_MessageLog.Close(); }

void TMainForm::WriteMessageLog(const std::string& text, bool sent) { m_MessageLog.Write(text, sent); }
