// The main window's chart series, point lists and collection: the parts
// are built with the window and its handlers forward to them.
#include "Main.h"

#include <QAction>
#include <QPushButton>
#include <QToolButton>

#include "ChartView.h"
#include "Collection.h"
#include "PictureScheduler.h"
#include "LogViewing.h"
#include "PointLists.h"
#include "TrendSeries.h"
#include "ValueLists.h"

// Creates the parts that draw series, list points, collect values and show logs, and connects the
// buttons and menu items to them. The other methods are thin forwards, so the work and its state
// live in the parts. They share one set of links to the chart, the series and the lists, and the
// order matters: m_Trend is passed to the point lists, and both go to the collection and the log
// viewing. Until this has run, the forwards have no object to call.
void TMainTrendiForm::BuildTrendParts() {
    const TTrendLinks links{Chart,        m_Series,         m_Points,          m_DeviceList,
                            m_Connection, m_OnlineManager,  m_MaxPointsPerPen, StartDrawingButton};
    m_Trend = std::make_unique<TTrendSeries>(links);
    m_Trend->SetAnswerPanels(StatusPanels[2], StatusPanels[3]);
    m_Trend->LogHandOver().SetStatusPanel(StatusPanels[4]);
    m_PointLists = std::make_unique<TPointLists>(
        links, *m_Trend, TPointListWidgets{TabSheet1, ListViewPollingPoints, ListViewCursorValues, TabSheet2});
    m_PointLists->SetPropertiesHandler([this] { Ominaisuudet1Click(); });
    TCollectionControls controls{StartDrawingButton, CheckBoxSaveToFile, CheckBoxSaveAutomAsBitmap, PollInterval,
                                 LabelLoggingPeriod, ButtonOpenConnection,
                                 {ConnectionSettings, OpenBtn, ButtonOpenConnection},
                                 {Asetukset1, Avaajapiirrloki1}};
    BuildPictureParts();
    // The hooks are how the collection reaches back into the window without knowing it: opening
    // the connection, saving the settings and running the picture scheduler. Each one looks up its
    // member when called.
    TCollectionHooks hooks{[this] { ButtonOpenConnectionClick(); }, [this] { SaveAllSettings(); },
                           [this](bool on, int ticks) { m_PictureScheduler->SetRunning(on, ticks); }};
    m_Collection = std::make_unique<TCollection>(links, m_Settings, m_AutoStartPending, *m_Trend, *m_PointLists,
                                                 std::move(controls), std::move(hooks));

    // Needs m_PointLists, which owns the measure combo box passed here; the log viewing below
    // takes a menu action from it as well.
    m_ValueLists = std::make_unique<TValueLists>(links, m_PointLists->ComboBox_Measure, TabSheet2);
    TLogViewControls logControls{this, EndLogDrawingBtn, StartDrawingButton, StatusPanels[4],
                                 {OpenBtn, EndLogDrawingBtn, StartDrawingButton, Panel4},
                                 {Avaajapiirrloki1, Asetukset1, KuvaajanTyhjentaminenMainMenu,
                                  m_PointLists->Ominaisuudet1}};
    m_LogViewing = std::make_unique<TLogViewing>(links, m_Settings, *m_Trend, *m_PointLists, *m_ValueLists,
                                                 std::move(logControls), [this] { FullZoomToWndBitBtnClick(); });
    // m_ChartView does not exist yet, as BuildViewParts comes next in the constructor. The lambda
    // reads the member only when it is called, so it must not be called before that.
    m_LogViewing->SetFreshTimeAxis([this] { m_ChartView->ShowFreshTimeAxis(); });
    connect(Avaajapiirrloki1, &QAction::triggered, this, &TMainTrendiForm::Avaajapiirrloki1Click);
    connect(OpenBtn, &QToolButton::clicked, this, &TMainTrendiForm::Avaajapiirrloki1Click);
    connect(EndLogDrawingBtn, &QToolButton::clicked, this, &TMainTrendiForm::EndLogDrawingBtnClick);

    // HandleDevicesChanged and FormClose start and stop collecting by clicking this button in
    // code, so they depend on this connection too.
    connect(StartDrawingButton, &QToolButton::clicked, this, &TMainTrendiForm::BitBtnStartDrawingClick);
    connect(KuvaajanTyhjentaminenMainMenu, &QAction::triggered, this,
            &TMainTrendiForm::KuvaajanTyhjentaminenMainMenuClick);
}

// Target of the callback that FormCreate gives to the worker's manager.
void TMainTrendiForm::HandleOnlineMeasValues(int n, TMeasDataList* values) { m_Trend->HandleOnlineMeasValues(n, values); }

void TMainTrendiForm::UpdateAnswerPanels() { m_Trend->ShowAnswerCounters(); }

// FormCreate also calls this once directly, after the interval has been loaded.
void TMainTrendiForm::PollIntervalChange() { m_Collection->PollIntervalChange(); }

void TMainTrendiForm::BitBtnStartDrawingClick() { m_Collection->BitBtnStartDrawingClick(); }

void TMainTrendiForm::KuvaajanTyhjentaminenMainMenuClick() { m_Trend->KuvaajanTyhjentaminenMainMenuClick(); }

void TMainTrendiForm::CreateSeries(int count) {
    m_Trend->AppendSeries(count);
}

void TMainTrendiForm::SetSeriesPoints(bool shown) { m_Trend->SetMarkersShown(shown); }

void TMainTrendiForm::RefillPointLists() { m_PointLists->RefillFromDevices(); }

void TMainTrendiForm::Avaajapiirrloki1Click() { m_LogViewing->Avaajapiirrloki1Click(); }

// Reached from FormCreate's timer for a file given at start-up, whereas Avaajapiirrloki1Click
// serves the menu item and the toolbar button.
void TMainTrendiForm::OpenLogFile(const std::string& path) { m_LogViewing->OpenLogFile(path); }

void TMainTrendiForm::EndLogDrawingBtnClick() { m_LogViewing->EndLogDrawingBtnClick(); }

void TMainTrendiForm::ComboBox_MeasureChange() { m_ValueLists->ComboBox_MeasureChange(); }
