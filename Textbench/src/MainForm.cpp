// Construction, start-up, the start and stop of the message exchange, the
// window commands and the shut-down of the main window.
#include "MainForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include <condition_variable>
#include <mutex>

#include "About.h"
#include "ClientConnection.h"
#include "CommandLine.h"
#include "GsmRelay.h"
#include "Keywords.h"
#include "MessageHandler.h"
#include "MessageReader.h"
#include "MessageView.h"
#include "Scripts.h"
#include "platform/DebugOut.h"
#include "platform/Files.h"
#include "platform/FormHelpers.h"
#include "platform/GuiCalls.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/WindowCloser.h"

using platform::U;

namespace {

constexpr const char* HELP_FILE = "HELP.html";
constexpr int kCloseDialogRounds = 16;   // dialogs open over each other at most
constexpr int kCloseRetryMs = 50;        // a close that waits for a box to return

}  // namespace

struct TShutdownSignal {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;

    void Set() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        cv.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [this] { return done; });
    }
};

TTextbenchOptions TTextbenchOptions::FromProcess(int argc, char** argv) {
    TTextbenchOptions o;
    o.programFolder = platform::ProgramFolder();
    o.programPath = platform::ProgramPath();
    for (int i = 0; i < argc; ++i) o.args.emplace_back(argv[i]);
    if (o.args.empty()) o.args.push_back(o.programPath);
    return o;
}

TMainForm::TMainForm(TTextbenchOptions options, QWidget* parent)
    : QMainWindow(parent), m_Options(std::move(options)), m_ShutdownDone(std::make_shared<TShutdownSignal>()) {
    BuildLayout();
    BuildParts();
    LoadSettings();
    // The command line overrides what the INI file gave.
    ParseCommandLine(m_Options.args, m_Settings);
    for (TDeviceInfo& d : m_SlaveDevices) d = TDeviceInfo{};
    ListenForClose();
}

TMainForm::~TMainForm() {
    // No close request may reach a window that is being destroyed.
    m_CloseEndpoint.reset();
    Shutdown();
    // No reader may outlive the handler and the client it polls through.
    m_Reader.reset();
    m_MessageHandler.reset();
    if (m_Client) {
        m_Client->ServerDisconnect();
        delete m_Client;
        m_Client = nullptr;
    }
}

void TMainForm::ListenForClose() {
    // The viewer closes the simulator through its application window; the
    // request closes the main window on the GUI thread and is answered when
    // the shut-down has run.
    QPointer<TMainForm> self(this);
    std::shared_ptr<TShutdownSignal> shutDown = m_ShutdownDone;
    m_CloseEndpoint = std::make_unique<platform::CloseEndpoint>();
    std::string error;
    if (!m_CloseEndpoint->Listen(m_Options.windowClass, m_Options.windowTitle,
                                 [self, shutDown] {
                                     platform::RunOnGuiThread([self] {
                                         if (self) self->close();
                                     });
                                     shutDown->Wait();
                                 },
                                 &error))
        platform::OutputDebugString("Textbench: " + error);
}

void TMainForm::CloseDialogs() {
    for (int i = 0; i < kCloseDialogRounds; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) break;
        modal->close();
        if (modal->isVisible()) break;
    }
}

bool TMainForm::FormCreate() {
    if (m_Settings.startInquiry) Asetukset1Click();
    // Closed while the dialog was open (the viewer ended): the program ends.
    if (m_ShutDown) return false;
    m_Client = new TClientConnection(m_Settings.serverHost, m_Settings.serverPort);
    if (!m_Client->ServerConnect()) {
        platform::ShowMessage("Yhteysserveriin ei saatu yhteyttä, sovellus lopetetaan");
        return false;
    }
    m_MessageHandler = std::make_unique<CMessageHandler>(m_Client);
    ConnectBtnClick();
    if (m_ShutDown) {
        // Closed while the start-up's message was shown: the exchange stops again.
        DisconnectBtnClick();
        return false;
    }
    if (m_Settings.autoStart) {
        // Opens the GSM modem on the port of the settings.
        ToolButtonModemOn->setChecked(false);
        ToolButtonModemOn->click();
    }
    return true;
}

void TMainForm::ConnectBtnClick() {
    // Nothing starts again once the shut-down has begun.
    if (m_ShutDown) return;
    if (!m_Client || !m_Client->IsDeviceConnected()) {
        platform::ShowMessage("Avaa laiteyhteys Plotwatch-sovelluksesta!");
        if (m_ShutDown) return;   // closed while the message was shown
    }
    if (m_Settings.logToFile) OpenMessageLog();
    m_Connected = true;
    ConnectBtn->setEnabled(false);
    DisconnectBtn->setEnabled(true);
    Lokitiedosto->setEnabled(false);
    if (!m_MessageHandler) return;   // no server: nothing to poll
    if (!m_Reader) {
        m_Reader = std::make_unique<TMessageReader>(
            true, [this](int event, TDeviceSms* record) { m_MessageView->HandleReaderEvent(event, record); },
            m_MessageHandler.get());
    }
    m_Reader->SetSlaveDevices(m_SlaveDevices);
    m_Reader->Resume();
}

void TMainForm::DisconnectBtnClick() {
    // Waits for the reader's loop to end, carrying out its deliveries meanwhile.
    m_Reader.reset();
    m_Connected = false;
    m_Scripts->LopetaSkriptiButtonClick();
    CloseMessageLog();
    ConnectBtn->setEnabled(true);
    DisconnectBtn->setEnabled(false);
    Asetukset1->setEnabled(true);
    Lokitiedosto->setEnabled(true);
}

void TMainForm::Shutdown() {
    if (m_ShutDown) return;
    m_ShutDown = true;
    SaveSettings();
    if (m_Connected) DisconnectBtnClick();
    // An open modem is stopped, so that its queue file is saved.
    m_GsmRelay->Shutdown();
    m_ShutdownDone->Set();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Closed by the viewer or a signal while a dialog of the start-up, the
    // input box of a keyword or a message box is open: it closes with the
    // window.
    CloseDialogs();
    if (!m_ShutDown && m_Reader && m_Reader->Delivering()) {
        // The box was shown by a delivery of the reader lower on the stack,
        // which the reader's end would wait for: the window closes once the
        // box has returned to it.
        event->ignore();
        QTimer::singleShot(kCloseRetryMs, this, [this] { close(); });
        return;
    }
    Shutdown();
    event->accept();
}

void TMainForm::SetStatusText(int panel, const QString& text) {
    if (panel >= 0 && panel < STATUS_PANEL_COUNT) m_StatusPanels[panel]->setText(text);
}

void TMainForm::Sulje1Click() { close(); }

void TMainForm::TyokalutClick() {}

void TMainForm::Puunkymikkuna1Click() {
    MessageMemoTV->show();
    MessageMemo->hide();
    Puunkymikkuna1->setChecked(true);
    Tekstiikkunassa1->setChecked(false);
}

void TMainForm::Tekstiikkunassa1Click() {
    MessageMemo->show();
    MessageMemoTV->hide();
    Tekstiikkunassa1->setChecked(true);
    Puunkymikkuna1->setChecked(false);
}

void TMainForm::Ohje2Click() {
    const std::string path = platform::JoinPath(m_Options.programFolder, HELP_FILE);
    if (!platform::FileExists(path) || !QDesktopServices::openUrl(QUrl::fromLocalFile(U(path))))
        platform::ShowMessage("Ohjetta ei voitu avata: " + path);
}

void TMainForm::Tietojaohjelmasta1Click() {
    TAboutBox about(this);
    about.exec();
}

void TMainForm::Poistakaikki1Click() { m_MessageView->Poistakaikki1Click(); }
