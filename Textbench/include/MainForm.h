#pragma once
// The SMS simulator's main window: its controls, the command line, the
// connection to the server, the start and stop of the message exchange, the
// window commands and the shut-down. Each further piece (the exchange,
// sending and the views, keywords, scripts, the GSM relay) lives in its own
// files and is wired here.
#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Cellgate.h"
#include "MessageLog.h"
#include "MessageReader.h"
#include "MessageView.h"
#include "Settings.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class TClientConnection;
class TLimitedMemo;
class TSettingsDlg;
class TSkriptForm;

namespace platform { class CloseEndpoint; }
struct TShutdownSignal;

// Where the simulator runs; the real program takes its own path and command
// line, tests a folder of their own.
struct TTextbenchOptions {
    std::string programFolder;      // the INI file, the log, the help page, keyword files
    std::string programPath;        // the INI file is this path with ".ini"
    std::vector<std::string> args;  // args[0] is the program's path
    std::string currentFolder = ".";   // where the Netpool library is looked for
    // The application window the viewer closes, found by class and title.
    std::string windowClass = "TApplication";
    std::string windowTitle = "SMS Simulaattori";
    // Shows the settings dialog modally; returns its QDialog result.
    std::function<int(TSettingsDlg&)> runSettingsDialog;
    // Shows the script dialog modally; returns its QDialog result.
    std::function<int(TSkriptForm&)> runScriptDialog;

    static TTextbenchOptions FromProcess(int argc, char** argv);
};

constexpr int TX_MESSAGE_MAX_LENGTH = 160;
constexpr int STATUS_PANEL_COUNT = 5;
constexpr int SKRIPT_TIMER_INTERVAL_MS = 5000;
constexpr int INVOKE_SEND_TIMER_INTERVAL_MS = 10;
class CMessageHandler;
class TGsmRelay;
class TKeywords;
class TMessageView;
class TScripts;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(TTextbenchOptions options, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The start-up after construction, before the window is shown: the
    // settings dialog when asked for, the server connection, the exchange.
    // False when the program is to end (no server reached).
    bool FormCreate();

    // Starts and stops the message exchange.
    void ConnectBtnClick();
    void DisconnectBtnClick();

    // Settings (INI file) and the settings dialog.
    void LoadSettings();
    void SaveSettings();
    void Asetukset1Click();

    // The message log.
    void OpenMessageLog();
    void CloseMessageLog();
    void WriteMessageLog(const std::string& text, bool sent);

    // Window commands.
    void Sulje1Click();
    void TyokalutClick();
    void Puunkymikkuna1Click();
    void Tekstiikkunassa1Click();
    void Ohje2Click();
    void Tietojaohjelmasta1Click();
    void Poistakaikki1Click();

    // The parts that send, show, pick keywords and run scripts.
    TMessageView& MessageView() const { return *m_MessageView; }
    TKeywords& Keywords() const { return *m_Keywords; }
    TScripts& Scripts() const { return *m_Scripts; }
    // The GSM modem: its button, its events, the relay to the controller and back.
    TGsmRelay& GsmRelay() const { return *m_GsmRelay; }

    // Status bar panel i (0 to 4).
    QLabel* StatusPanel(int i) const { return m_StatusPanels[i]; }
    void SetStatusText(int panel, const QString& text);

    const TSettings& Settings() const { return m_Settings; }
    TSettings& MutableSettings() { return m_Settings; }
    const TTextbenchOptions& Options() const { return m_Options; }
    const TMessageLog& MessageLog() const { return m_MessageLog; }
    bool Connected() const { return m_Connected; }
    TClientConnection* Client() const { return m_Client; }
    std::string IniPath() const;

    // Tool bar.
    QToolBar* ToolBar1 = nullptr;
    QToolButton* ConnectBtn = nullptr;
    QToolButton* DisconnectBtn = nullptr;
    QToolButton* ToolButtonModemOn = nullptr;
    QToolButton* ModemStateButton = nullptr;
    QToolButton* NaytaKuvaBtn = nullptr;
    // Group "Lähetettävä viesti".
    QGroupBox* LahetettavaGB = nullptr;
    TLimitedMemo* TxMessageMemo = nullptr;
    QPushButton* SendButton = nullptr;
    QComboBox* KeywordsCB = nullptr;
    QPushButton* SkriptCommandsButton = nullptr;
    QPushButton* LopetaSkriptiButton = nullptr;
    QLabel* GsmNumberLabel = nullptr;
    QLineEdit* GsmNumberEdit = nullptr;
    QLabel* ImageModemOk = nullptr;
    QLabel* ImageModemWarning = nullptr;
    QLabel* ImageModemError = nullptr;
    // Group "Lähetetyt ja vastaanotetut viestit".
    QGroupBox* ViestitGB = nullptr;
    QTreeWidget* MessageMemoTV = nullptr;
    QPlainTextEdit* MessageMemo = nullptr;
    QAction* Poistakaikki1 = nullptr;            // tree pop-up "Poista kaikki"
    QAction* Kopioilhetettvksi1 = nullptr;       // text pop-up "Kopioi lähetettäväksi"
    // Menus.
    QMenu* Tiedosto1 = nullptr;
    QAction* Lokitiedosto = nullptr;
    QAction* Asetukset1 = nullptr;
    QAction* Sulje1 = nullptr;
    QMenu* Tyokalut = nullptr;
    QMenu* VastaanotetutViestit1 = nullptr;
    QAction* Puunkymikkuna1 = nullptr;
    QAction* Tekstiikkunassa1 = nullptr;
    QMenu* Avainsanat1 = nullptr;
    QAction* QM8502 = nullptr;
    QAction* QM3802 = nullptr;
    QAction* QM2702 = nullptr;
    QMenu* Ohje1 = nullptr;
    QAction* Ohje2 = nullptr;
    QAction* Tietojaohjelmasta1 = nullptr;
    QStatusBar* StatusBar = nullptr;
    // Timers, both off at first.
    QTimer* SkriptTimer = nullptr;
    QTimer* InvokeSendButtonClickTimer = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildLayout();
    void BuildMenus();
    void BuildStatusBar();
    // The sending, keyword, script and relay parts on the window's controls.
    void BuildParts();
    void ListenForClose();
    // Closes every dialog and box that is open, the topmost first.
    static void CloseDialogs();
    // The keyword-set items in [Settings] Keywords order.
    std::vector<QAction*> KeywordSetItems() const;
    // Saves the settings and stops the exchange; once, whichever way the
    // window closes.
    void Shutdown();

public:
    // State shared with the exchange, the views and the scripts.
    TDeviceInfo m_SlaveDevices[READER_DEVICE_COUNT];
    // Created by FormCreate once the server is reached.
    std::unique_ptr<CMessageHandler> m_MessageHandler;
    // From a connect step to the next disconnect step.
    std::unique_ptr<TMessageReader> m_Reader;

private:
    TTextbenchOptions m_Options;
    TSettings m_Settings;
    TClientConnection* m_Client = nullptr;
    TMessageLog m_MessageLog;
    bool m_Connected = false;
    bool m_ShutDown = false;
    QLabel* m_StatusPanels[STATUS_PANEL_COUNT] = {};
    QAction* m_ConnectAction = nullptr;
    QAction* m_DisconnectAction = nullptr;
    std::unique_ptr<platform::CloseEndpoint> m_CloseEndpoint;
    // Set by Shutdown; the close request is answered once it is.
    std::shared_ptr<TShutdownSignal> m_ShutdownDone;
    std::unique_ptr<TMessageView> m_MessageView;
    std::unique_ptr<TKeywords> m_Keywords;
    std::unique_ptr<TScripts> m_Scripts;
    std::unique_ptr<TGsmRelay> m_GsmRelay;
};
