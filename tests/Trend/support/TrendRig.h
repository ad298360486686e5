#pragma once
// The chart, the point lists and collection on real widgets, wired as the
// main window wires them, around a fake connection; message boxes are
// recorded and answered.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "Collection.h"
#include "PointLists.h"
#include "TrendSeries.h"
#include "platform/MessageBox.h"
#include "qcustomplot.h"

class TFakeConnection : public CBaseOnlineConnection {
public:
    CMeasurePoint* CreateMeasurePoint(const CPointElement*) override { return nullptr; }
    bool Connect() override;
    bool Disconnect() override;
    bool ReadMeasurePoint(CMeasurePoint* point, TMeasData* sample) override;
    void ShowConnectionSettings() override {}
    void ConnectAndFindDevices() override { ++findCalls; }
    const char* GetConnectionName() override { return "Fake"; }
    void LoadConnectionSettings(bool) override {}
    void SaveConnectionSettings() override {}

    // A device with the given groups, each with pointsPerGroup points named "<group>/<n>".
    CDevice* AddTestDevice(int address, const std::string& name, const std::string& model,
                           const std::vector<std::string>& groups, int pointsPerGroup);

    bool connectResult = true;
    std::atomic<int> connects{0};
    std::atomic<int> disconnects{0};
    std::atomic<int> findCalls{0};
    std::atomic<double> value{21.5};
};

// A date-time k seconds after a fixed moment.
platform::TDateTime At(double seconds);

class TrendRig : public ::testing::Test {
protected:
    TrendRig();
    ~TrendRig() override;

    // A point of no device, owned by the rig.
    CMeasurePoint* NewPoint(const std::string& name, double deadBand = 0, double offset = 0);
    // Makes the drawn points the rig's own list holding these.
    void Draw(const std::vector<CMeasurePoint*>& points);
    // One polling cycle of samples, one per drawn point.
    void Cycle(const std::vector<TMeasData>& samples);
    // The drawn values (keys and values) of a series.
    std::vector<double> Values(int series) const;
    std::vector<double> Keys(int series) const;
    std::vector<std::string> MessageTexts() const;
    // Selects a row of a list as a click would.
    static void SelectRow(QTreeWidget* list, int row);

    QWidget m_Window;
    QCustomPlot* m_Chart;
    std::vector<QCPGraph*> m_Series;
    TMeasPointList* m_Points = nullptr;
    TDeviceList* m_DeviceList = nullptr;
    CBaseOnlineConnection* m_Connection = nullptr;
    COnlineManager* m_OnlineManager = nullptr;
    int m_MaxPointsPerPen = 70000;
    QToolButton* m_StartDrawingButton;
    QWidget* m_TabSheet1;
    QTreeWidget* m_PollingList;
    QTreeWidget* m_CursorList;
    QWidget* m_ValuesTab;
    QCheckBox* m_SaveToFile;
    QCheckBox* m_SaveAutomAsBitmap;
    QSpinBox* m_PollInterval;
    QLabel* m_LoggingPeriod;
    QPushButton* m_OpenConnectionButton;
    QPushButton* m_ConnectionSettings;
    QAction* m_Settings1;
    QAction* m_OpenLog;
    QLabel* m_FaultyPanel;
    QLabel* m_AcceptedPanel;
    TSettings m_Settings;
    bool m_AutoStartPending = false;
    int m_SchedulerCalls = 0;

    TFakeConnection m_Fake;
    TMeasPointList m_OwnPoints;
    std::vector<std::unique_ptr<CMeasurePoint>> m_PointStore;
    std::vector<platform::MessageRequest> m_Messages;
    platform::MsgResult m_Answer = platform::MsgResult::Yes;
    platform::MessageHook m_OldHook;

    std::unique_ptr<TTrendSeries> m_Trend;
    std::unique_ptr<TPointLists> m_Lists;
    std::unique_ptr<TCollection> m_Collection;
};
