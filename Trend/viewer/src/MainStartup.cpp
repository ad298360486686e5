// Construction, start-up, the connection's open and close, the SMS
// simulator, closing and destruction of the main window.
#include "Main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <dlfcn.h>

#include <chrono>
#include <thread>

#include "About.h"
#include "ChartPicture.h"
#include "COnlineManager.h"
#include "ChartView.h"
#include "Collection.h"
#include "ConnectionStatus.h"
#include "PictureScheduler.h"
#include "LogViewing.h"
#include "ValueLists.h"
#include "PointLists.h"
#include "ServerLink.h"
#include "TrendSeries.h"
#include "ValueCursor.h"
#include "ClientConnection.h"
#include "CommandLine.h"
#include "Debug.h"
#include "platform/DateTime.h"
#include "platform/DebugOut.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/WindowCloser.h"
#include "qcustomplot.h"

namespace {

using platform::U;

}  // namespace

// Collects the folder, path and arguments that the window is built from. An empty argument list
// gets the program path, so args has at least one element and the first one stands for the
// program, as in argv.
TViewerOptions TViewerOptions::FromProcess(int argc, char** argv) {
    TViewerOptions o;
    o.programFolder = platform::ProgramFolder();
    o.programPath = platform::ProgramPath();
    for (int i = 0; i < argc; ++i) o.args.emplace_back(argv[i]);
    if (o.args.empty()) o.args.push_back(o.programPath);
    return o;
}

// Builds the window in a fixed order: widgets, the parts that work on them, the INI path, the
// stored settings, the command line on top of those, and last the series. Connection work is left
// to FormCreate; until then there is neither a worker nor a plug-in.
TMainTrendiForm::TMainTrendiForm(TViewerOptions options, QWidget* parent)
    : QMainWindow(parent), m_Options(std::move(options)) {
    BuildLayout();
    // Must come before BuildViewParts, which dereferences m_Trend, and after BuildLayout, which
    // makes the widgets both of them pass on.
    BuildTrendParts();
    BuildViewParts();

    // By default the INI file sits beside the program under the same name. A target name switches
    // to its own file: with the target "north" it is north.ini in the program folder. LoadSettings
    // reads whichever path is set here, so this has to be decided first.
    m_IniPath = platform::ChangeFileExt(m_Options.programPath, ".ini");
    const TCommandLine commandLine = ParseCommandLine(m_Options.args);
    m_StartFile = commandLine.startFile;
    if (!commandLine.targetName.empty()) {
        m_TargetName = commandLine.targetName;
        m_IniPath = platform::JoinPath(m_Options.programFolder, m_TargetName + ".ini");
    }

    LoadSettings();

    // Applied after LoadSettings, which would otherwise overwrite it. AutoStart is replaced along
    // with the name, so naming a connection without asking for auto start turns off a stored
    // AutoStart=1.
    if (commandLine.hasConnectionName) {
        m_Settings.ConnectionName = commandLine.connectionName;
        m_Settings.IgnoreConnectionSelector = true;
        m_Settings.AutoStart = commandLine.autoStart;
    }
    if (commandLine.hasLogFile) {
        m_Settings.SavingFile = commandLine.logFile;
        m_Settings.logFileFromCommandLine = true;
    }

    // Waits for LoadSettings, which has brought the number into the range 1 to 1000.
    CreateSeries(m_Settings.MaxCountOfLines);
    m_ConnectionStatus = std::make_unique<TConnectionStatus>(StatusBar1);
}

TMainTrendiForm::~TMainTrendiForm() {
    // The worker calls into the connection and hands values to this window:
    // it stops before anything it uses is freed.
    StopWorker();

    // The chart frees its graphs here, so m_Series is emptied right after and keeps no entry for a
    // graph that is gone.
    Chart->clearGraphs();
    m_Series.clear();

    // Null when the plug-in needed no server, as only ConnectServer creates it.
    if (m_ClientConnection) {
        m_ClientConnection->ServerDisconnect();
        delete m_ClientConnection;
        m_ClientConnection = nullptr;
    }
    // The object's code lives in the plug-in: destroy it before closing the library.
    delete m_Connection;
    m_Connection = nullptr;
    if (m_PluginModule) dlclose(m_PluginModule);
    m_PluginModule = nullptr;
}

// Second half of start-up: creates the worker, loads the plug-in, joins the two, and then lets the
// plug-in load its own settings. If no plug-in was loaded, the window is closed and
// m_TerminateRequested tells the caller to give up.
void TMainTrendiForm::FormCreate() {
    m_OnlineManager = new COnlineManager(
        true, [this](int n, TMeasDataList* values) { HandleOnlineMeasValues(n, values); });

    LoadConnectionPlugin();
    // FormClose is called ahead of close() and marks the window closed, so the closeEvent that
    // follows does not run the shutdown a second time.
    if (!m_Connection) {
        FormClose();
        close();
        m_TerminateRequested = true;
        return;
    }

    m_Connection->SetParentComponent(this);
    const std::string connectionName = m_Connection->GetConnectionName();
    m_Settings.ConnectionName = connectionName;
    // The plug-in's settings have their own file, named after the connection: a plug-in calling
    // itself "Modem" gets Modem.ini in the program folder.
    m_PluginIniPath = platform::JoinPath(m_Options.programFolder, connectionName + ".ini");
    m_Connection->SetIniFile(m_PluginIniPath);
    m_OnlineManager->SetConnection(m_Connection);
    // Subscribed before the settings are loaded further down, so an event raised during loading
    // already finds its handler.
    m_Connection->SubscribeEvents([this](EConnectionState s) { HandleConnectionStateChanged(s); },
                                  [this](TDeviceList*) { HandleDevicesChanged(); },
                                  [this](std::string target) { HandleTargetChanged(target); });
    m_Points = m_Connection->GetPollingPoints();
    m_DeviceList = m_Connection->GetDevices();
    m_StartSMSAction->setVisible(m_Connection->IsTextbenchSupported());
    PollIntervalChange();

    // The server link has to be in place before the plug-in loads its settings, since with auto
    // start it may want the line straight away.
    if (m_Connection->IsPortrelayRequired()) ConnectServer();

    m_ChartView->ShowFreshTimeAxis();

    SetStatusText(4, QString::fromUtf8("Lokitiedosto:%1").arg(U(m_Settings.SavingFile)));
    SetStatusText(5, QString::fromUtf8("Kuvatiedosto:%1").arg(U(m_Settings.BitmapFile)));
    m_PictureScheduler->RemoveLeftovers();
    UpdateAnswerPanels();

    // A target name from the command line counts only when the plug-in can handle several targets;
    // otherwise its ordinary settings are loaded.
    if (!m_TargetName.empty() && m_Connection->IsMultiTargetSupported())
        m_Connection->Load(m_TargetName, m_Settings.AutoStart);
    else
        m_Connection->LoadConnectionSettings(m_Settings.AutoStart);

    // A start file takes the place of automatic collecting: m_AutoStartPending is set only when no
    // file was given. The flag is then used up by HandleDevicesChanged.
    if (!m_StartFile.empty())
        // Read once the window is shown and its events run, so the progress is seen over it.
        QTimer::singleShot(0, this, [this] {
            if (!m_TerminateRequested) OpenLogFile(m_StartFile);
        });
    else
        m_AutoStartPending = m_Settings.AutoStart;
}

// Creates the client and connects it, with TServerLink starting the server if necessary. Failure
// is shown to the operator and left in m_TerminateRequested; the window is not closed here.
// m_OnlineManager and m_Connection must exist already.
void TMainTrendiForm::ConnectServer() {
    m_ClientConnection = new TClientConnection(m_ServerHost, m_ServerPort);
    m_ServerLink = std::make_unique<TServerLink>(m_Options.programFolder, m_ServerHost, m_ServerPort,
                                                 SERVER_START_DELAY_MS);
    const TServerLink::Result r = m_ServerLink->Connect(*m_ClientConnection);
    if (r.startFailed) {
        platform::ShowMessage("Yhteysserverin käynnistäminen epäonnistui, sovellus lopetetaan");
        m_TerminateRequested = true;
    }
    if (!r.connected) {
        platform::ShowMessage("Yhteysserveriin ei saatu yhteyttä, sovellus lopetetaan");
        m_TerminateRequested = true;
    }
    m_Connection->SetClientConnection(m_ClientConnection);
    // A server that died meanwhile is started again, as here, before the
    // worker opens the connection (the operator's open, the reconnect while
    // collecting).
    m_OnlineManager->SetBeforeConnect([this] {
        // True only when the server was gone and is connected again. False means either that the
        // link was still up or that the new attempt failed.
        return !m_ClientConnection->IsServerConnection() && m_ServerLink->Connect(*m_ClientConnection).connected;
    });
}

// Keeps the button's Tag in step with the line: 1 for connected, 0 for disconnected. Any other
// state changes the status display alone, so the button keeps its last meaning.
// ButtonOpenConnectionClick and FormClose decide by this Tag.
void TMainTrendiForm::HandleConnectionStateChanged(EConnectionState state) {
    m_ConnectionStatus->StateChanged(state);
    if (state == csConnected) {
        SetTag(ButtonOpenConnection, 1);
        ButtonOpenConnection->setText(QString::fromUtf8("Sulje yhteys"));
    } else if (state == csDisconnected) {
        SetTag(ButtonOpenConnection, 0);
        ButtonOpenConnection->setText(QString::fromUtf8("Avaa yhteys"));
    }
}

// Refills the lists on every change of devices; the first change while an automatic start is
// pending also opens the connection and starts collecting.
void TMainTrendiForm::HandleDevicesChanged() {
    RefillPointLists();
    if (!m_AutoStartPending) return;
    if (m_Connection->GetConnectionState() != csConnected) OpenConnectionThroughWorker();
    // The collection button's own action starts collecting.
    StartDrawingButton->click();
    // Cleared after the click, so code run by the click still finds the flag set. Later device
    // changes only refill the lists.
    m_AutoStartPending = false;
    if (m_Connection->IsTextbenchSupported() && m_Settings.TextbenchAutoStart) BitBtnSmsSimuClick();
}

// For a multi-target plug-in the log file follows the target and stays in its folder:
// /data/log.otr becomes /data/north.otr for the target "north". The title changes with any
// plug-in.
void TMainTrendiForm::HandleTargetChanged(const std::string& target) {
    if (m_Connection && m_Connection->IsMultiTargetSupported()) {
        m_Settings.SavingFile =
            platform::JoinPath(platform::ExtractFileDir(m_Settings.SavingFile), target + ".otr");
        SetStatusText(4, QString::fromUtf8("Lokitiedosto:%1").arg(U(m_Settings.SavingFile)));
    }
    const QString title = QString::fromUtf8("Tarvix Trend [%1]").arg(U(target));
    QApplication::setApplicationName(title);
    setWindowTitle(title);
}

// Returns false without a message when there is no worker or plug-in; the message appears only
// when an attempt to open has failed.
bool TMainTrendiForm::OpenConnectionThroughWorker() {
    if (!m_OnlineManager || !m_Connection) return false;
    if (m_OnlineManager->OpenConnection()) return true;
    platform::ShowMessage("Yhteyden avaaminen epäonnistui");
    return false;
}

void TMainTrendiForm::CloseConnectionThroughWorker() {
    m_ConnectionStatus->CloseRequested();
    if (m_OnlineManager && m_Connection) m_OnlineManager->CloseConnection();
}

// The window closes whatever the line does: the worker gets a few seconds to
// close the connection, which releases the line; a server that does not
// answer by then has the request under way given up.
void TMainTrendiForm::CloseConnectionAtExit() {
    m_ConnectionStatus->CloseRequested();
    if (!m_OnlineManager || !m_Connection) return;
    if (!m_OnlineManager->CloseConnection(SHUTDOWN_WAIT_MS, true) && m_ClientConnection) m_ClientConnection->Abort();
}

// Asks the poll to end, waits for the worker up to SHUTDOWN_WAIT_MS, and aborts the server request
// if it has not stopped by then. The pointer is cleared, so a second call does nothing.
void TMainTrendiForm::StopWorker() {
    if (!m_OnlineManager) return;
    m_OnlineManager->CancelPoll();
    if (!m_OnlineManager->Terminate(SHUTDOWN_WAIT_MS) && m_ClientConnection) m_ClientConnection->Abort();
    delete m_OnlineManager;
    m_OnlineManager = nullptr;
}

void TMainTrendiForm::ButtonOpenConnectionClick() {
    // Caption and Tag change only through the state event.
    const int tag = Tag(ButtonOpenConnection);
    if (tag == 0)
        OpenConnectionThroughWorker();
    else if (tag == 1)
        CloseConnectionThroughWorker();
}

// Starts the simulator from the program folder. With port 7600 and its auto start on, the
// arguments are PORT=7600, COMPORT=1 and AutoStart. The reason for a failure goes to the debug
// output, the operator gets a plain message.
void TMainTrendiForm::BitBtnSmsSimuClick() {
    std::vector<std::string> args{"PORT=" + std::to_string(m_ServerPort), "COMPORT=1"};
    if (m_Settings.TextbenchAutoStart) args.push_back("AutoStart");
    const platform::StartResult r =
        platform::StartProgram(platform::JoinPath(m_Options.programFolder, kSimulatorProgram), args);
    if (!r.started) {
        platform::OutputDebugString("Textbench: " + r.error);
        platform::ShowMessage("SMS-simulaattorin käynnistys epäonnistui.");
    }
}

void TMainTrendiForm::ConnectionSettingsClick() {
    if (m_Connection) m_Connection->ShowConnectionSettings();
}

void TMainTrendiForm::SuljeMainMenuClick() { BitBtn_CloseClick(); }

void TMainTrendiForm::BitBtn_CloseClick() { close(); }

void TMainTrendiForm::TietojaOhjelmastaMainMenuClick() {
    TAboutForm about(this);
    about.exec();
}

void TMainTrendiForm::CloseSimulatorWindow() {
    // Answered once the simulator has handled the close; false when none runs.
    platform::RequestWindowClose(m_Options.simulatorWindowClass, m_Options.simulatorWindowTitle,
                                 SIMULATOR_CLOSE_TIMEOUT_MS);
}

// Runs the shutdown once, however many times it is called. Collecting stops first, then the poll,
// the simulator and the line, and the settings are saved last. The worker stays alive throughout,
// because closing the line goes through it; the destructor ends it.
void TMainTrendiForm::FormClose() {
    if (m_Closed) return;
    m_Closed = true;
    if (Tag(StartDrawingButton) == 1) StartDrawingButton->click();
    // A poll under way on a slow or silent line ends at its current read.
    if (m_OnlineManager) m_OnlineManager->CancelPoll();
    CloseSimulatorWindow();
    if (Tag(ButtonOpenConnection) == 1) CloseConnectionAtExit();
    if (m_Connection) m_Connection->SaveConnectionSettings();
    SaveSettings();
}

// While the log viewing defers the close, the event is refused and nothing has been stopped or
// saved yet.
void TMainTrendiForm::closeEvent(QCloseEvent* event) {
    if (m_LogViewing->DeferClose()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}
