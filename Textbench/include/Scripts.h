#pragma once
// The script run of the main window: one line sent per timer step, up to
// five steps of waiting for the answer after each sent line, a 5 s pause
// for a "sleep" line right after a sent line, once or over and over.
#include <functional>
#include <string>
#include <vector>

class QAbstractButton;
class QString;
class QTimer;
class QWidget;
class TLimitedMemo;
class TSkriptForm;

struct TScriptControls {
    QWidget* mainWindow;                    // the dialog's owner
    QAbstractButton* skriptCommandsButton;  // "Aja skripti"
    QAbstractButton* lopetaSkriptiButton;   // "Lopeta skripti"
    TLimitedMemo* txMessageMemo;            // the send box
    QTimer* skriptTimer;                    // the step timer; its interval is the script interval
};

struct TScriptHooks {
    std::string programFolder;               // where the dialog's file dialogs start
    std::function<bool()> exchangeStopped;   // the connect button is enabled
    std::function<void()> connect;           // ConnectBtnClick
    std::function<void()> send;              // SendButtonClick
    // Waits on the spot without taking input, the reader's deliveries still
    // carried out.
    std::function<void(int ms)> pause;
    std::function<void(int panel, const QString& text)> setStatus;
    // Shows the dialog modally; its QDialog result. Tests give their own.
    std::function<int(TSkriptForm& dialog)> execDialog;
};

class TScripts {
public:
    // awaitingReply is the message view's flag: set after each sent line,
    // cleared by an answer that is not continued.
    TScripts(TScriptControls controls, TScriptHooks hooks, bool& awaitingReply);

    void SkriptCommandsButtonClick();
    void SkriptTimerTimer();
    void LopetaSkriptiButtonClick();

    // Starts a run of lines (those to send) at the interval; false, with a
    // status text, when there is no line to send.
    bool Start(std::vector<std::string> lines, int intervalMs, bool continuous);

    const std::vector<std::string>& ScriptLines() const { return m_ScriptLines; }
    bool Running() const;

private:
    void SetRunning(bool running);

    TScriptControls m_Controls;
    TScriptHooks m_Hooks;
    bool& m_AwaitingReply;
    std::vector<std::string> m_ScriptLines;
    std::size_t m_ScriptLineIndex = 0;
    bool m_ScriptContinuous = false;
    int m_ScriptWaitTicks = 0;
    bool m_InStep = false;
};
