#include "Scripts.h"

#include <QAbstractButton>
#include <QTimer>

#include "LimitedMemo.h"
#include "MessageView.h"
#include "ScriptForm.h"

namespace {

constexpr int kWaitSteps = 5;
constexpr int kSleepMs = 5000;

}  // namespace

TScripts::TScripts(TScriptControls controls, TScriptHooks hooks, bool& awaitingReply)
    : m_Controls(controls), m_Hooks(std::move(hooks)), m_AwaitingReply(awaitingReply) {
    QObject::connect(m_Controls.skriptTimer, &QTimer::timeout, m_Controls.skriptTimer, [this] { SkriptTimerTimer(); });
    if (!m_Hooks.execDialog) m_Hooks.execDialog = [](TSkriptForm& dialog) { return dialog.exec(); };
}

bool TScripts::Running() const { return m_Controls.skriptTimer->isActive(); }

void TScripts::SetRunning(bool running) {
    m_Controls.lopetaSkriptiButton->setEnabled(running);
    m_Controls.skriptCommandsButton->setEnabled(!running);
    if (running) m_Controls.skriptTimer->start();
    else m_Controls.skriptTimer->stop();
}

void TScripts::SkriptCommandsButtonClick() {
    TSkriptForm dialog(m_Controls.mainWindow, m_Hooks.programFolder);
    // The previous lines and interval are shown again, so a script can be corrected and restarted.
    dialog.LoadScript(m_ScriptLines, m_Controls.skriptTimer->interval());
    if (m_Hooks.execDialog(dialog) != QDialog::Accepted) return;
    if (m_Hooks.exchangeStopped()) m_Hooks.connect();
    std::vector<std::string> lines;
    int interval = m_Controls.skriptTimer->interval();
    bool continuous = false;
    dialog.CollectScript(lines, interval, continuous);
    Start(std::move(lines), interval, continuous);
}

bool TScripts::Start(std::vector<std::string> lines, int intervalMs, bool continuous) {
    m_ScriptLines = std::move(lines);
    m_ScriptContinuous = continuous;
    // Lines and interval are stored even when there is nothing to send, so the dialog shows that
    // interval the next time.
    m_Controls.skriptTimer->setInterval(intervalMs);
    if (m_ScriptLines.empty()) {
        m_Hooks.setStatus(STATUS_PANEL_MESSAGE, QStringLiteral("Skriptissä ei ole yli 5 merkin rivejä lähetettäväksi"));
        return false;
    }
    m_ScriptLineIndex = 0;
    SetRunning(true);
    SkriptTimerTimer();
    return true;
}

void TScripts::SkriptTimerTimer() {
    // The send lets pending window messages through once; a timer event
    // among them must not start a second step inside this one.
    if (m_InStep || m_ScriptLines.empty()) return;
    m_InStep = true;
    if (m_AwaitingReply) {
        if (++m_ScriptWaitTicks >= kWaitSteps) {
            m_ScriptWaitTicks = 0;
            m_AwaitingReply = false;
        }
        m_InStep = false;
        return;
    }
    m_Controls.txMessageMemo->SetProgramText(QString::fromStdString(m_ScriptLines[m_ScriptLineIndex]));
    ++m_ScriptLineIndex;
    m_Hooks.send();
    if (!Running()) {   // stopped while the send let window messages through
        m_InStep = false;
        return;
    }
    // The wait for the answer starts now: an answer that the pause below
    // lets in ends it at once.
    m_AwaitingReply = true;
    if (m_ScriptLineIndex < m_ScriptLines.size() &&
        m_ScriptLines[m_ScriptLineIndex].find("sleep") != std::string::npos) {
        m_Hooks.pause(kSleepMs);
        if (!Running()) {   // stopped during the pause
            m_InStep = false;
            return;
        }
        ++m_ScriptLineIndex;
    }
    if (m_ScriptLineIndex >= m_ScriptLines.size()) {
        m_ScriptLineIndex = 0;
        if (!m_ScriptContinuous) SetRunning(false);
    }
    m_InStep = false;
}

void TScripts::LopetaSkriptiButtonClick() {
    SetRunning(false);
    m_ScriptLineIndex = 0;
    m_AwaitingReply = false;
    m_Hooks.setStatus(STATUS_PANEL_MESSAGE, QString());
}
