#pragma once
// The viewer's main window: start-up with the choice of the connection
// plug-in, the connection server's start, the connection's open and close,
// the SMS simulator's start and close, the INI file, and shut-down.
#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BaseOnlineConnection.h"
#include "Settings.h"
#include "TrendLinks.h"

class COnlineManager;
class QCPAbstractPlottable;
class QMouseEvent;
class QTimer;
class TChartView;
class TValueCursor;
class QCheckBox;
class QCloseEvent;
class QCPGraph;
class QCustomPlot;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QWidget;
class TClientConnection;
class TConnectionStatus;
class TServerLink;
class TFormOnlineConnectionSelector;
class TChartPictures;
class TCollection;
class TPictureScheduler;
class TLogViewing;
class TValueLists;
class TPointLists;
class TTrendSeries;

// Where the window finds its pieces; tests give their own.
struct TViewerOptions {
    // kServerProgram and kSimulatorProgram are bare names; this folder completes them to a path.
    std::string programFolder;      // plug-ins, Portrelay, Textbench, target INI files
    std::string programPath;        // the INI file is this path with ".ini"
    // ParseCommandLine looks at args[0] like any other parameter, so the list keeps that entry
    // even though it is no real argument.
    std::vector<std::string> args;  // args[0] is the program's path
    std::string simulatorWindowClass = "TApplication";
    // Must equal the application name that Textbench's main() sets, because the viewer finds the
    // simulator by it. Change both together, or the running simulator is no longer found.
    std::string simulatorWindowTitle = "SMS Simulaattori";
    // Shows the selection dialog modally; returns its QDialog result.
    std::function<int(TFormOnlineConnectionSelector&)> runSelector;

    // The running program's folder, path and command line.
    static TViewerOptions FromProcess(int argc, char** argv);
};

constexpr int SERVER_START_DELAY_MS = 2000;
constexpr int MAX_CONNECTION_PLUGINS = 20;
constexpr const char* kConnectionPluginMask = "*_Connection.so";
// How long closing the window waits for the worker to close the connection,
// and then for its thread to end, before it gives up the request under way
// (a server or line that does not answer must not keep the process alive).
constexpr int SHUTDOWN_WAIT_MS = 3000;
constexpr const char* kSimulatorProgram = "Textbench";
// The simulator answers a close request once its window has closed; this
// only keeps a simulator that never answers from holding the viewer forever.
constexpr int SIMULATOR_CLOSE_TIMEOUT_MS = 30000;

class TMainTrendiForm : public QMainWindow {
    Q_OBJECT
public:
    // Taking the options by value lets the window keep its own copy; the caller's object need not
    // live on.
    explicit TMainTrendiForm(TViewerOptions options, QWidget* parent = nullptr);
    // Has to be defined where the part classes are complete: the unique_ptr members delete types
    // that are only forward declared in this header.
    ~TMainTrendiForm() override;

    // The start-up after construction (the OnCreate of the window).
    void FormCreate();
    // The close handling; runs once, however the window is closed.
    void FormClose();
    // Start-up asked the application to end.
    bool TerminateRequested() const { return m_TerminateRequested; }

    void LoadSettings();
    void SaveSettings();
    // Collection reaches this too, as the saveAllSettings hook of TCollectionHooks, so it can run
    // without any action on the settings themselves.
    void SaveAllSettings();

    // Event callbacks given to the connection object.
    void HandleConnectionStateChanged(EConnectionState state);
    void HandleDevicesChanged();
    void HandleTargetChanged(const std::string& target);
    // The polling worker's values of one poll.
    void HandleOnlineMeasValues(int, TMeasDataList* values);

    const TSettings& Settings() const { return m_Settings; }
    const std::string& IniPath() const { return m_IniPath; }
    const std::string& PluginIniPath() const { return m_PluginIniPath; }
    const std::string& TargetName() const { return m_TargetName; }
    const std::string& StartFile() const { return m_StartFile; }
    const std::string& ServerHost() const { return m_ServerHost; }
    int ServerPort() const { return m_ServerPort; }
    int MaxPointsPerPen() const { return m_MaxPointsPerPen; }
    bool AutoStartPending() const { return m_AutoStartPending; }
    CBaseOnlineConnection* Connection() const { return m_Connection; }
    TClientConnection* ClientConnection() const { return m_ClientConnection; }
    COnlineManager* OnlineManager() const { return m_OnlineManager; }
    TConnectionStatus& ConnectionStatus() const { return *m_ConnectionStatus; }
    const std::vector<QCPGraph*>& Series() const { return m_Series; }
    TMeasPointList* Points() const { return m_Points; }
    // The chart's series and sample intake, the point lists, collection.
    TTrendSeries& Trend() const { return *m_Trend; }
    TPointLists& PointLists() const { return *m_PointLists; }
    TCollection& Collection() const { return *m_Collection; }
    // Printing and copying the chart, and the timed pictures.
    TChartPictures& Pictures() const { return *m_Pictures; }
    TPictureScheduler& PictureScheduler() const { return *m_PictureScheduler; }
    // The chart view and the value cursor.
    TChartView& ChartView() const { return *m_ChartView; }
    TValueCursor& ValueCursor() const { return *m_ValueCursor; }
    TLogViewing& LogViewing() const { return *m_LogViewing; }
    TValueLists& ValueLists() const { return *m_ValueLists; }
    QString BottomAxisFormat() const;
    int ChartBackColor() const { return m_ChartBackColor; }

    // Controls, named as their Qt object names.
    QToolBar* ToolBar1 = nullptr;
    QToolButton* OpenBtn = nullptr;
    QToolButton* EndLogDrawingBtn = nullptr;
    QToolButton* PrintConfBtn = nullptr;
    QToolButton* KopioiBtn = nullptr;
    QToolButton* SpeedButtonShowRightPanel = nullptr;
    QToolButton* SpeedButtonShowBottomPanel = nullptr;
    QToolButton* SpeedButtonCursor = nullptr;
    QToolButton* StartSMSButton = nullptr;
    // Two parts work on this button: collection switches its caption between start and stop, and
    // log viewing disables it while a file is shown.
    QToolButton* StartDrawingButton = nullptr;
    // Its time axis counts Unix seconds while the viewer works in TDateTime days, so times pass
    // through ToAxisTime and FromAxisTime; a span of 0.5 day is 43200 on the axis.
    QCustomPlot* Chart = nullptr;
    QWidget* Panel3 = nullptr;
    QWidget* Panel4 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QWidget* TabSheet4 = nullptr;
    QTreeWidget* ListViewPollingPoints = nullptr;
    QTreeWidget* ListViewCursorValues = nullptr;
    QSpinBox* PollInterval = nullptr;
    QLabel* LabelLoggingPeriod = nullptr;
    QCheckBox* CheckBoxSaveToFile = nullptr;
    QCheckBox* CheckBoxSaveAutomAsBitmap = nullptr;
    // Its Tag is 1 while the connection is open, and collection reads that state from here.
    QPushButton* ButtonOpenConnection = nullptr;
    QPushButton* ConnectionSettings = nullptr;
    QCheckBox* CheckBox_Hour = nullptr;
    QCheckBox* CheckBox_Min = nullptr;
    QCheckBox* CheckBox_Sec = nullptr;
    QCheckBox* CheckBox_Day = nullptr;
    QCheckBox* CheckBox_Month = nullptr;
    QCheckBox* CheckBox_Year = nullptr;
    QSpinBox* CSpinEdit_TimeWindow = nullptr;
    QSpinBox* CSpinEdit_XStep = nullptr;
    QRadioButton* RadioButton_XAuto = nullptr;
    // TChartViewControls has no field for this button: it holds only the automatic one of the X
    // pair, but both of the Y pair.
    QRadioButton* RadioButton_XMan = nullptr;
    QSpinBox* CSpinEdit_MinY = nullptr;
    QSpinBox* CSpinEdit_MaxY = nullptr;
    QSpinBox* CSpinEdit_YStep = nullptr;
    QRadioButton* RadioButton_YAuto = nullptr;
    QRadioButton* RadioButton_YMan = nullptr;
    QSpinBox* CSpinEdit_ZoomIn = nullptr;
    QSpinBox* CSpinEdit_ZoomOut = nullptr;
    QPushButton* ScrollUpBitBtn = nullptr;
    QPushButton* ScrollDownBitBtn = nullptr;
    QPushButton* ScrollLeftBitBtn = nullptr;
    QPushButton* ScrollRightBitBtn = nullptr;
    QPushButton* LoosenXAaxisButton = nullptr;
    QPushButton* GrowXAxisButton = nullptr;
    QPushButton* FullZoomToWndBitBtn = nullptr;
    QTimer* SlideTimer = nullptr;
    QAction* Avaajapiirrloki1 = nullptr;
    QAction* TulostaMainMenu = nullptr;
    QAction* SuljeMainMenu = nullptr;
    QAction* KuvaajanTyhjentaminenMainMenu = nullptr;
    QAction* KopioiMainMenu = nullptr;
    QAction* Asetukset1 = nullptr;
    QAction* NaytaPiirtoAsetuksetIkkunaMainMenu = nullptr;
    QAction* NaytaYleisAsetuksetIkkunaMainMenu = nullptr;
    QAction* TietojaOhjelmastaMainMenu = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    // Valid indexes are 0 to 5; the empty initialiser makes every entry null until the status bar
    // is built.
    QLabel* StatusPanels[6] = {};

public slots:
    // Also serves as collection's openConnection hook, so it must work when no button was clicked.
    void ButtonOpenConnectionClick();
    void BitBtnSmsSimuClick();
    void ConnectionSettingsClick();
    void SuljeMainMenuClick();
    void BitBtn_CloseClick();
    void TietojaOhjelmastaMainMenuClick();
    void PollIntervalChange();
    void BitBtnStartDrawingClick();
    void KuvaajanTyhjentaminenMainMenuClick();
    void CheckBox_XAxisChange();
    void CSpinEdit_MinYChange();
    void RadioButton_YAutoClick();
    void RadioButton_XAutoClick();
    void CSpinEdit_TimeWindowChange();
    void LoosenXAaxisButtonClick();
    void GrowXAxisButtonClick();
    void ScrollLeftBitBtnClick();
    void ScrollRightBitBtnClick();
    void ScrollUpBitBtnClick();
    void ScrollDownBitBtnClick();
    // TChartView's method of this name needs the button, but this slot gets no argument and must
    // find out itself which one was pressed.
    void ScrollBitBtnMouseDown();
    void ScrollBitBtnMouseUp();
    void SlideTimerTimer();
    void FullZoomToWndBitBtnClick();
    void ChartZoom();
    void ChartUndoZoom();
    void ChartScroll();
    void NaytaPiirtoAsetuksetIkkunaMainMenuClick();
    void NaytaYleisAsetuksetIkkunaMainMenuClick();
    void BitBtn_PrintClick();
    void TulostakuvaajaMainMenuClick();
    void BitBtn_CopyClick();
    void KopioikuvaleikepydalleMainMenuClick();
    void ScedulerTimer();
    void ChartMouseMove(QMouseEvent* event);
    // The parameters match TChartView::seriesClicked, so that signal can be connected straight to
    // this slot.
    void ChartClickSeries(QCPAbstractPlottable* series, int dataIndex, QMouseEvent* event);
    void ChartAfterDraw();
    void SpeedButtonCursorClick();
    void Avaajapiirrloki1Click();
    void OpenLogFile(const std::string& path);
    void EndLogDrawingBtnClick();
    void ComboBox_MeasureChange();
    void Asetukset1Click();
    void Ominaisuudet1Click();

protected:
    // A close during the reading of a log file has to wait: TLogViewing::DeferClose() then returns
    // true, the rest of the file is skipped and the window closes after the reading has ended.
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildLayout();
    void BuildMenus();
    void BuildToolBar();
    QWidget* BuildBottomPanel();
    QWidget* BuildRightPanel();
    void BuildStatusBar();
    void BuildTrendParts();
    void BuildPictureParts();
    void BuildViewParts();
    void RefillPointLists();
    void CreateSeries(int count);
    void SetSeriesPoints(bool shown);
    void SetChartBackColor(int color);
    void SetStatusText(int panel, const QString& text);
    void UpdateAnswerPanels();

    void LoadConnectionPlugin();
    bool AskConnectionChoice(const std::vector<CBaseOnlineConnection*>& candidates, int* chosen);
    void ConnectServer();
    bool OpenConnectionThroughWorker();
    void CloseConnectionThroughWorker();
    void CloseConnectionAtExit();
    void StopWorker();
    void CloseSimulatorWindow();

    TViewerOptions m_Options;
    CBaseOnlineConnection* m_Connection = nullptr;
    void* m_PluginModule = nullptr;
    COnlineManager* m_OnlineManager = nullptr;
    TClientConnection* m_ClientConnection = nullptr;
    std::string m_ServerHost;
    int m_ServerPort = 0;
    std::string m_IniPath;
    std::string m_PluginIniPath;
    std::string m_TargetName;
    std::string m_StartFile;
    bool m_AutoStartPending = false;
    TSettings m_Settings;
    int m_MaxPointsPerPen = 0;
    TMeasPointList* m_Points = nullptr;
    TDeviceList* m_DeviceList = nullptr;
    std::vector<QCPGraph*> m_Series;
    int m_ChartBackColor = 0;
    QAction* m_StartSMSAction = nullptr;   // shows and hides StartSMSButton on the tool bar
    bool m_TerminateRequested = false;
    bool m_Closed = false;
    std::unique_ptr<TTrendSeries> m_Trend;
    std::unique_ptr<TPointLists> m_PointLists;
    std::unique_ptr<TCollection> m_Collection;
    std::unique_ptr<TChartPictures> m_Pictures;
    std::unique_ptr<TPictureScheduler> m_PictureScheduler;
    std::unique_ptr<TChartView> m_ChartView;
    std::unique_ptr<TValueCursor> m_ValueCursor;
    std::unique_ptr<TValueLists> m_ValueLists;
    std::unique_ptr<TLogViewing> m_LogViewing;
    std::unique_ptr<TServerLink> m_ServerLink;
    std::unique_ptr<TConnectionStatus> m_ConnectionStatus;
};
