/*
 * Sets up real widgets with the drawing, list and collection objects on top of a fake connection,
 * so that tests can drive them without a device or the main window. A test makes points with
 * NewPoint, passes them to Draw to give them series, then feeds samples through Cycle and reads
 * the graph data back with Values and Keys. Message boxes go to a hook that the constructor
 * installs and the destructor takes out again.
 */
#include "TrendRig.h"

#include <QVBoxLayout>

#include "TrendChart.h"
#include "platform/DateTime.h"

// The count includes failed attempts; the connection state changes only on success.
bool TFakeConnection::Connect() {
    ++connects;
    if (connectResult) SetConnectionState(csConnected);
    return connectResult;
}

bool TFakeConnection::Disconnect() {
    ++disconnects;
    SetConnectionState(csDisconnected);
    return true;
}

// The point is ignored, so every point reads the same value, stamped with the real clock rather
// than with At.
bool TFakeConnection::ReadMeasurePoint(CMeasurePoint*, TMeasData* sample) {
    sample->value = value;
    sample->time = platform::Now();
    sample->error = false;
    return true;
}

// Point ids restart at 1 in each group, so a point is told apart by group id and point id
// together. Groups {"A", "B"} with two points each give A/1 and A/2 in group 1, then B/1 and B/2
// in group 2, with ids 1, 2, 1, 2.
CDevice* TFakeConnection::AddTestDevice(int address, const std::string& name, const std::string& model,
                                        const std::vector<std::string>& groups, int pointsPerGroup) {
    auto* d = new CDevice;
    d->SetIndex(address);
    d->SetName(name);
    d->SetDeviceTypeStr(model);
    for (size_t g = 0; g < groups.size(); ++g) {
        auto* group = new TDrawingGroup;
        group->id = static_cast<int>(g) + 1;
        // A name longer than the fixed array is cut here, while the point names below keep it
        // whole.
        std::snprintf(group->name, sizeof group->name, "%s", groups[g].c_str());
        d->AddDrawingGroup(group);
        for (int n = 0; n < pointsPerGroup; ++n) {
            auto* p = new CMeasurePoint;
            p->SetID(static_cast<unsigned short>(n + 1));
            p->SetGroupID(static_cast<unsigned short>(group->id));
            p->SetName(groups[g] + "/" + std::to_string(n + 1));
            p->SetUnit("°C");
            d->AddMeasPoint(p);
        }
    }
    AddDevice(d);
    return d;
}

// Date-times count in days, hence the division: At(5) is 12:00:05 and At(43200) is the following
// midnight.
platform::TDateTime At(double seconds) { return platform::EncodeDateTime(2026, 3, 1, 12, 0, 0) + seconds / 86400.0; }

TrendRig::TrendRig() {
    m_Chart = new TTrendChart(&m_Window);
    m_StartDrawingButton = new QToolButton(&m_Window);
    m_StartDrawingButton->setProperty("Tag", 0);
    m_TabSheet1 = new QWidget(&m_Window);
    auto* tabLayout = new QVBoxLayout(m_TabSheet1);
    tabLayout->addWidget(new QLabel("Piirrettävät mittaukset:", m_TabSheet1));
    m_PollingList = new QTreeWidget(m_TabSheet1);
    m_PollingList->setColumnCount(4);
    tabLayout->addWidget(m_PollingList);
    m_CursorList = new QTreeWidget(&m_Window);
    m_CursorList->setColumnCount(2);
    m_ValuesTab = new QWidget(&m_Window);
    m_SaveToFile = new QCheckBox(&m_Window);
    m_SaveAutomAsBitmap = new QCheckBox(&m_Window);
    m_PollInterval = new QSpinBox(&m_Window);
    m_PollInterval->setRange(1, 3600);
    m_PollInterval->setValue(5);
    m_LoggingPeriod = new QLabel(&m_Window);
    m_OpenConnectionButton = new QPushButton(&m_Window);
    m_OpenConnectionButton->setProperty("Tag", 0);
    m_ConnectionSettings = new QPushButton(&m_Window);
    m_Settings1 = new QAction(&m_Window);
    m_OpenLog = new QAction(&m_Window);
    m_FaultyPanel = new QLabel(&m_Window);
    m_AcceptedPanel = new QLabel(&m_Window);
    // The fake is a member of the rig, so nothing may delete it through this pointer.
    m_Connection = &m_Fake;

    const TTrendLinks links{m_Chart,      m_Series,        m_Points,          m_DeviceList,
                            m_Connection, m_OnlineManager, m_MaxPointsPerPen, m_StartDrawingButton};
    m_Trend = std::make_unique<TTrendSeries>(links);
    m_Trend->SetAnswerPanels(m_FaultyPanel, m_AcceptedPanel);
    // Draw numbers points from 0 and Values and Keys index the series unchecked, so the graphs
    // have to exist beforehand.
    m_Trend->AppendSeries(15);
    m_Lists = std::make_unique<TPointLists>(links, *m_Trend,
                                            TPointListWidgets{m_TabSheet1, m_PollingList, m_CursorList, m_ValuesTab});
    TCollectionControls controls{m_StartDrawingButton, m_SaveToFile,           m_SaveAutomAsBitmap,
                                 m_PollInterval,       m_LoggingPeriod,        m_OpenConnectionButton,
                                 {m_ConnectionSettings, m_OpenConnectionButton}, {m_Settings1, m_OpenLog}};
    // The open hook connects synchronously and sets the button's Tag to 1 on success; a refused
    // connection leaves it at 0.
    TCollectionHooks hooks{[this] {
                               // The window's open action, with its state event delivered at once.
                               if (m_Connection && m_Connection->Connect()) m_OpenConnectionButton->setProperty("Tag", 1);
                           },
                           [] {}, [this](bool, int) { ++m_SchedulerCalls; }};
    m_Collection = std::make_unique<TCollection>(links, m_Settings, m_AutoStartPending, *m_Trend, *m_Lists,
                                                 std::move(controls), std::move(hooks));
    // A box with just an OK button gets Ok; any other gets m_Answer, which a test can change
    // beforehand.
    m_OldHook = platform::SetMessageHook([this](const platform::MessageRequest& r) {
        m_Messages.push_back(r);
        return r.buttons == platform::MsgButtons::Ok ? platform::MsgResult::Ok : m_Answer;
    });
}

// The hook captures this rig, so it must be gone before the rig is. The objects then go in reverse
// order of creation, because collection was handed the lists and the series object, and the lists
// the series object.
TrendRig::~TrendRig() {
    platform::SetMessageHook(m_OldHook);
    m_Collection.reset();
    m_Lists.reset();
    m_Trend.reset();
}

CMeasurePoint* TrendRig::NewPoint(const std::string& name, double deadBand, double offset) {
    m_PointStore.push_back(std::make_unique<CMeasurePoint>());
    CMeasurePoint* p = m_PointStore.back().get();
    p->SetName(name);
    p->GetDrawingSettings()->differenceArea = deadBand;
    p->GetDrawingSettings()->shiftFactor = offset;
    return p;
}

// The series index is the position in the list. To add a point later, repeat the earlier ones in
// the same order: {a, b} then {a, b, d} keeps a and b on series 0 and 1 and puts d on 2.
void TrendRig::Draw(const std::vector<CMeasurePoint*>& points) {
    m_OwnPoints = points;
    m_Points = &m_OwnPoints;
    for (size_t i = 0; i < points.size(); ++i) points[i]->GetDrawingSettings()->seriesIndex = static_cast<int>(i);
}

// Samples must follow the order given to Draw. The list holds pointers into the local copy, which
// are valid only until this call returns.
void TrendRig::Cycle(const std::vector<TMeasData>& samples) {
    std::vector<TMeasData> copy = samples;
    TMeasDataList list;
    for (TMeasData& s : copy) list.push_back(&s);
    m_Trend->HandleOnlineMeasValues(1, &list);
}

// These are values as drawn, offset included: a sample of 21.46 on a point with offset 10 reads
// back as 31.46.
std::vector<double> TrendRig::Values(int series) const {
    std::vector<double> out;
    for (auto it = m_Series[series]->data()->constBegin(); it != m_Series[series]->data()->constEnd(); ++it)
        out.push_back(it->value);
    return out;
}

// Keys are in axis time, so compare them with ToAxisTime(At(s)), not with At(s) itself.
std::vector<double> TrendRig::Keys(int series) const {
    std::vector<double> out;
    for (auto it = m_Series[series]->data()->constBegin(); it != m_Series[series]->data()->constEnd(); ++it)
        out.push_back(it->key);
    return out;
}

std::vector<std::string> TrendRig::MessageTexts() const {
    std::vector<std::string> out;
    for (const auto& m : m_Messages) out.push_back(m.text);
    return out;
}

// A row that does not exist leaves the list with nothing selected.
void TrendRig::SelectRow(QTreeWidget* list, int row) {
    list->clearSelection();
    if (QTreeWidgetItem* item = list->topLevelItem(row)) {
        list->setCurrentItem(item);
        item->setSelected(true);
    }
}
