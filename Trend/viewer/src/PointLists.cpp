/*
 * Fills and wires the lists from which the user picks measuring points to collect. Choices run one
 * way: the device combo box fills the group combo box, which fills the list of available points,
 * and the add button moves a point from there to the shared list m_Links.points. Row i of the
 * polling list and of the cursor values list, and entry i of the measure combo box, stand for
 * (*m_Links.points)[i], so a change to that list must be followed by refilling all three.
 * SetupPollingPoints does this after giving points their chart series. A device search frees the
 * points, so the pointers held here are dropped before it and fetched again after it.
 */
#include "PointLists.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <string>
#include <vector>

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "COnlineManager.h"
#include "ListRow.h"
#include "TrendSeries.h"
#include "platform/MessageBox.h"
#include "qcustomplot.h"

namespace {

using platform::U;

// "%4.1f" with a point as the separator, whatever the locale, without a
// format string to parse (a log's list may have thousands of rows).
QString OffsetText(double offset) { return QString::number(offset, 'f', 1).rightJustified(4); }

// The offset texts of a list, where most rows repeat the row before: a
// repeated offset takes the text made before it.
class OffsetTexts {
public:
    // The returned reference is to the one stored text, so it holds only until a call with another
    // offset. Offsets 0, 0, 2.5 are formatted twice: the second 0 takes the stored text, and 2.5
    // replaces it with " 2.5", padded to four characters.
    const std::string& Of(double offset) {
        if (!m_Made || offset != m_Offset) {
            m_Offset = offset;
            m_Text = OffsetText(offset).toStdString();
            m_Made = true;
        }
        return m_Text;
    }

private:
    // Needed because m_Offset starts at 0: without it a first row with offset 0 would match and
    // get the empty m_Text.
    bool m_Made = false;
    double m_Offset = 0;
    std::string m_Text;
};

// Single selection is what lets SelectedRow take the first selected item as the whole answer. The
// custom menu policy makes a list signal customContextMenuRequested instead of opening a menu
// itself; WireEvents answers it for the measuring points and polling lists.
void MakeBlackList(QTreeWidget* list) {
    QPalette p = list->palette();
    p.setColor(QPalette::Base, Qt::black);
    list->setPalette(p);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
}

// Rows of a list, new or the existing one at i.
QTreeWidgetItem* Row(QTreeWidget* list, int i, bool refreshOnly) {
    // A refresh can meet fewer rows than points; topLevelItem then gives null, which the caller
    // must test. A new item is appended to the list, which owns it.
    if (refreshOnly) return list->topLevelItem(i);
    return new QTreeWidgetItem(list);
}

// Presses in the cursor values list select the polling row at the same height.
class PressForwarder : public QObject {
public:
    PressForwarder(QObject* parent, std::function<void(QPoint, bool)> onPress)
        : QObject(parent), m_OnPress(std::move(onPress)) {}
protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // Qt sends the second press of a double click as its own event type, so both are taken.
        // The type test is also what makes the cast to QMouseEvent valid.
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)
            m_OnPress(static_cast<QMouseEvent*>(e)->position().toPoint(), e->type() == QEvent::MouseButtonDblClick);
        // False passes the event on, so the list still does its own selecting and clicking.
        return false;
    }
private:
    std::function<void(QPoint, bool)> m_OnPress;
};

}  // namespace

// The order matters: BuildControls colours the two lists handed in, and WireEvents connects to
// them and to the controls BuildControls makes. No list is filled here.
TPointLists::TPointLists(TTrendLinks links, TTrendSeries& trend, TPointListWidgets widgets)
    : m_Links(links), m_Trend(trend) {
    ListViewPollingPoints = widgets.pollingList;
    ListViewCursorValues = widgets.cursorValuesList;
    BuildControls(widgets.tabSheet1, widgets.measureComboParent);
    WireEvents();
}

// Adds the controls to the tab's own box layout if it has one, else to a new one. The widgets get
// the tab as parent, so Qt deletes them with it. Without a parent for the measure combo box none
// is made, and FillMeasureCombo tests for that.
void TPointLists::BuildControls(QWidget* tab, QWidget* measureComboParent) {
    auto* layout = qobject_cast<QVBoxLayout*>(tab->layout());
    if (!layout) layout = new QVBoxLayout(tab);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(U("Laite:"), tab), 0, 0);
    ComboBoxDevices = new QComboBox(tab);
    ComboBoxDevices->setObjectName("ComboBoxDevices");
    grid->addWidget(ComboBoxDevices, 0, 1);
    FindDevicesButton = new QPushButton(U("Laitteet"), tab);
    FindDevicesButton->setObjectName("FindDevicesButton");
    grid->addWidget(FindDevicesButton, 0, 2);
    grid->addWidget(new QLabel(U("Ryhmä:"), tab), 1, 0);
    ComboBoxGroups = new QComboBox(tab);
    ComboBoxGroups->setObjectName("ComboBoxGroups");
    grid->addWidget(ComboBoxGroups, 1, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    ListView_MeasPoints = new QTreeWidget(tab);
    ListView_MeasPoints->setObjectName("ListView_MeasPoints");
    ListView_MeasPoints->setHeaderLabels({U("Mittaus"), U("Yks"), U("Siirto")});
    ListView_MeasPoints->setColumnWidth(0, 160);
    ListView_MeasPoints->setColumnWidth(1, 30);
    ListView_MeasPoints->setRootIsDecorated(false);
    ListView_MeasPoints->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView_MeasPoints->setCursor(Qt::PointingHandCursor);

    auto* buttons = new QHBoxLayout;
    AddToPollingButton = new QPushButton(U("Lisää kerättäviin"), tab);
    AddToPollingButton->setObjectName("AddToPollingButton");
    AddToPollingButton->setEnabled(false);
    RemoveFromPollingButton = new QPushButton(U("Poista kerättävistä"), tab);
    RemoveFromPollingButton->setObjectName("RemoveFromPollingButton");
    RemoveFromPollingButton->setEnabled(false);
    buttons->addWidget(AddToPollingButton);
    buttons->addWidget(RemoveFromPollingButton);

    // Above the polling list and its label.
    layout->insertLayout(0, grid);
    layout->insertWidget(1, ListView_MeasPoints, 1);
    layout->insertLayout(2, buttons);

    for (QTreeWidget* list : {ListView_MeasPoints, ListViewPollingPoints, ListViewCursorValues}) MakeBlackList(list);

    if (measureComboParent) {
        ComboBox_Measure = new QComboBox(measureComboParent);
        ComboBox_Measure->setObjectName("ComboBox_Measure");
        // Names only: a plain list of strings holds a log's thousands of
        // entries without an item object each.
        ComboBox_Measure->setModel(new QStringListModel(ComboBox_Measure));
        // The tag holds the entry to show: FillMeasureCombo selects it after each refill, so 0
        // means the first point.
        SetTag(ComboBox_Measure, 0);
        auto* l = qobject_cast<QBoxLayout*>(measureComboParent->layout());
        if (!l) l = new QVBoxLayout(measureComboParent);
        l->insertWidget(0, ComboBox_Measure);
    }

    PopupMenu1 = new QMenu(tab);
    PopupMenu1->setObjectName("PopupMenu1");
    Ominaisuudet1 = PopupMenu1->addAction(U("Ominaisuudet"));
    Ominaisuudet1->setObjectName("Ominaisuudet1");
}

// The handlers capture this, so the object must be alive whenever one of these widgets signals.
void TPointLists::WireEvents() {
    QObject::connect(ComboBoxDevices, &QComboBox::currentIndexChanged, [this] { ComboBoxDevicesChange(); });
    QObject::connect(ComboBoxGroups, &QComboBox::currentIndexChanged, [this] { ComboBoxGroupsChange(); });
    QObject::connect(FindDevicesButton, &QPushButton::clicked, [this] { FindDevicesButtonClick(); });
    QObject::connect(AddToPollingButton, &QPushButton::clicked, [this] { AddToPollingButtonClick(); });
    QObject::connect(RemoveFromPollingButton, &QPushButton::clicked, [this] { RemoveFromPollingButtonClick(); });

    QObject::connect(ListView_MeasPoints, &QTreeWidget::itemSelectionChanged,
                     [this] { ListView_MeasPointsSelectItem(SelectedRow(ListView_MeasPoints) >= 0); });
    QObject::connect(ListViewPollingPoints, &QTreeWidget::itemSelectionChanged,
                     [this] { ListViewPollingPointsSelectItem(SelectedRow(ListViewPollingPoints) >= 0); });
    QObject::connect(ListView_MeasPoints, &QTreeWidget::itemDoubleClicked, [this](QTreeWidgetItem* item) {
        if (!item) return;
        item->setSelected(true);
        // As a press of the add button, only where the button could be pressed.
        if (AddToPollingButton->isEnabled()) AddToPollingButtonClick();
    });
    QObject::connect(ListViewPollingPoints, &QTreeWidget::itemDoubleClicked, [this](QTreeWidgetItem* item) {
        if (!item) return;
        item->setSelected(true);
        // Set before the call, because PropertiesPoint reads it to know which list's selected row
        // is meant.
        m_PropertiesList = ListViewPollingPoints;
        if (m_Properties) m_Properties();
    });
    // The cursor values rows stand for the same points as the polling rows.
    ListViewCursorValues->viewport()->installEventFilter(
        new PressForwarder(ListViewCursorValues, [this](QPoint pos, bool) {
            // The fixed x means only the height of the press counts. Below the last row itemAt
            // gives null and the polling selection stays as it was.
            if (QTreeWidgetItem* item = ListViewCursorValues->itemAt(10, pos.y()))
                SelectPollingRow(ListViewCursorValues->indexOfTopLevelItem(item));
        }));

    // The check boxes take effect at once, however they were changed.
    QObject::connect(ListViewPollingPoints, &QTreeWidget::itemChanged, [this] { ListView_MeasPointsClick(); });
    // A click may report a box change that itemChanged has already handled. That costs little: the
    // handler compares each box with its point and replots only if one differs.
    for (QTreeWidget* list : {ListView_MeasPoints, ListViewPollingPoints, ListViewCursorValues}) {
        QObject::connect(list, &QTreeWidget::itemClicked, [this] { ListView_MeasPointsClick(); });
    }
    for (QTreeWidget* list : {ListView_MeasPoints, ListViewPollingPoints}) {
        QObject::connect(list, &QWidget::customContextMenuRequested, [this, list](QPoint pos) {
            // The menu's one item opens the point's properties; without a
            // properties dialog there is nothing to offer.
            if (!m_Properties) return;
            m_PropertiesList = list;
            PopupMenu1Popup();
            PopupMenu1->popup(list->viewport()->mapToGlobal(pos));
        });
    }
    QObject::connect(Ominaisuudet1, &QAction::triggered, [this] {
        if (m_Properties) m_Properties();
    });
}

// Gives -1 when nothing is selected. The row doubles as an index into the point list behind the
// widget, which holds only while rows are added in the order of the points and never sorted.
int TPointLists::SelectedRow(QTreeWidget* list) const {
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->indexOfTopLevelItem(selected.first());
}

// Turns the selected row of the list last used for properties into its point: the measuring points
// list reads m_GroupPoints, the polling list m_Links.points. Null means no list used yet, no
// selection, or a row beyond the points.
CMeasurePoint* TPointLists::PropertiesPoint() const {
    if (!m_PropertiesList) return nullptr;
    const int row = SelectedRow(m_PropertiesList);
    const TMeasPointList* rows = m_PropertiesList == ListView_MeasPoints ? &m_GroupPoints : m_Links.points;
    if (row < 0 || !rows || row >= static_cast<int>(rows->size())) return nullptr;
    return (*rows)[row];
}

void TPointLists::SelectPollingRow(int row) {
    if (QTreeWidgetItem* item = ListViewPollingPoints->topLevelItem(row)) {
        ListViewPollingPoints->setCurrentItem(item);
        item->setSelected(true);
    }
}

// The name stored with the point wins. Only when it is empty is the device looked up by the
// point's parent ID, and if that finds nothing the label stays empty.
std::string TPointLists::DeviceLabel(CMeasurePoint* point) const {
    const std::string logName = point->GetLogDeviceName();
    if (logName.empty() && m_Links.connection) {
        if (CDevice* d = m_Links.connection->GetDevice(point->GetParentDeviceID()))
            return DeviceCaption(d);
    }
    return logName;
}

// Signals are blocked while the entries change, as clearing, adding and selecting could each set
// off the whole chain of refills. The one direct call at the end runs it once, with the combo box
// complete.
void TPointLists::FillDeviceCombo() {
    {
        const QSignalBlocker block(ComboBoxDevices);
        ComboBoxDevices->clear();
        if (!m_Links.deviceList) return;
        for (CDevice* d : *m_Links.deviceList) ComboBoxDevices->addItem(U(DeviceCaption(d)));
        if (ComboBoxDevices->count() > 0) ComboBoxDevices->setCurrentIndex(0);
    }
    ComboBoxDevicesChange();
}

// The combo box index is an index into the device list. An empty combo box gives -1 and so a null
// device, which then empties the group combo box and the list of points in turn.
void TPointLists::ComboBoxDevicesChange() {
    const int i = ComboBoxDevices->currentIndex();
    m_CurrentDevice = (m_Links.deviceList && i >= 0 && i < static_cast<int>(m_Links.deviceList->size()))
                          ? (*m_Links.deviceList)[i]
                          : nullptr;
    FillGroupCombo();
}

// Entry i of the combo box is m_GroupList[i], so both are emptied and filled together. The closing
// call runs even without groups, so that m_CurrentGroup does not keep a group of the previous
// device.
void TPointLists::FillGroupCombo() {
    {
        const QSignalBlocker block(ComboBoxGroups);
        ComboBoxGroups->clear();
        m_GroupList.clear();
        if (m_CurrentDevice) {
            m_CurrentDevice->GetDrawingGroups(&m_GroupList);
            for (TDrawingGroup* g : m_GroupList) ComboBoxGroups->addItem(U(g->name));
            if (!m_GroupList.empty()) ComboBoxGroups->setCurrentIndex(0);
        }
    }
    ComboBoxGroupsChange();
}

void TPointLists::ComboBoxGroupsChange() {
    const int i = ComboBoxGroups->currentIndex();
    m_CurrentGroup = (i >= 0 && i < static_cast<int>(m_GroupList.size())) ? m_GroupList[i] : nullptr;
    FillMeasPointList(false);
}

// A refresh rewrites the texts of the rows already there and keeps m_GroupPoints; otherwise both
// are fetched anew. Without a device or group only the rows go, and with no row to select,
// SelectedRow gives -1 and the old entries are not reached.
void TPointLists::FillMeasPointList(bool refreshOnly) {
    if (!m_CurrentDevice || !m_CurrentGroup) {
        ListView_MeasPoints->clear();
        return;
    }
    if (!refreshOnly) {
        ListView_MeasPoints->clear();
        m_GroupPoints.clear();
        m_CurrentDevice->GetMeasPoints(&m_GroupPoints, m_CurrentGroup->id);
    }
    for (int i = 0; i < static_cast<int>(m_GroupPoints.size()); ++i) {
        QTreeWidgetItem* row = Row(ListView_MeasPoints, i, refreshOnly);
        if (!row) break;
        CMeasurePoint* p = m_GroupPoints[i];
        row->setText(0, U(p->GetName()));
        row->setText(1, U(p->GetUnit()));
        row->setText(2, OffsetText(p->GetDrawingSettings()->shiftFactor));
        for (int c = 0; c < 3; ++c) row->setForeground(c, Qt::white);
    }
}

void TPointLists::FillPollingList(bool refreshOnly) {
    if (!m_Links.points) return;
    // Without this, rewriting a row would signal itemChanged, and ListView_MeasPointsClick would
    // copy the old boxes back into the points. Say a point was just set hidden while its box is
    // still ticked: the first setText would make the handler set hidden to false again.
    const QSignalBlocker block(ListViewPollingPoints);
    if (!refreshOnly) ListViewPollingPoints->clear();
    TMeasPointList& points = *m_Links.points;
    // New rows are made apart and added at once: a change to a row in the
    // list costs a signal of its model, ten a row.
    QList<QTreeWidgetItem*> added;
    if (!refreshOnly) added.reserve(static_cast<qsizetype>(points.size()));
    OffsetTexts offsets;
    for (int i = 0; i < static_cast<int>(points.size()); ++i) {
        CMeasurePoint* p = points[i];
        TDrawingSettings* ds = p->GetDrawingSettings();
        TListRow::Texts texts{DeviceLabel(p), p->GetName(), p->GetUnit(), offsets.Of(ds->shiftFactor)};
        if (!refreshOnly) {
            ds->indexInLog = i;
            added.push_back(new TListRow(4, std::move(texts), ds->penColor,
                                         ds->hidden ? TListRow::Box::Unchecked : TListRow::Box::Checked));
            continue;
        }
        QTreeWidgetItem* row = ListViewPollingPoints->topLevelItem(i);
        if (!row) break;
        for (int c = 3; c >= 0; --c) row->setText(c, U(texts[static_cast<std::size_t>(c)]));
        row->setCheckState(0, ds->hidden ? Qt::Unchecked : Qt::Checked);
        const QBrush colour(FromTColor(ds->penColor));
        for (int c = 3; c >= 0; --c) row->setForeground(c, colour);
    }
    // The list takes ownership of the new rows here. In a refresh the batch is empty and nothing
    // is added.
    ListViewPollingPoints->addTopLevelItems(added);
}

// The rows must follow the order of m_Links.points, since a press on row i selects row i of the
// polling list.
void TPointLists::FillCursorValueList() {
    if (!m_Links.points) return;
    ListViewCursorValues->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(m_Links.points->size()));
    for (CMeasurePoint* p : *m_Links.points)
        rows.push_back(new TListRow(2, {p->GetLogDeviceName() + " " + p->GetName()},
                                    p->GetDrawingSettings()->penColor, TListRow::Box::None));
    ListViewCursorValues->addTopLevelItems(rows);
}

void TPointLists::FillMeasureCombo() {
    if (!m_Links.points || !ComboBox_Measure) return;
    QStringList names;
    names.reserve(static_cast<qsizetype>(m_Links.points->size()));
    for (CMeasurePoint* p : *m_Links.points) names.push_back(U(p->GetName()));
    // The cast relies on BuildControls having given the combo box this model. Replacing the
    // strings resets the model, which does not keep the chosen entry, so the next line selects it
    // again from the tag.
    static_cast<QStringListModel*>(ComboBox_Measure->model())->setStringList(names);
    ComboBox_Measure->setCurrentIndex(Tag(ComboBox_Measure));
}

// Hands the whole list over as the points to set up, so points that share a series are parted.
// With two series and two points both on 0, the first moves to the free 1; the second then
// releases 0 as its last holder and takes it back.
void TPointLists::RebuildPollingPoints() {
    ListViewPollingPoints->clear();
    if (!m_Links.points) return;
    SetupPollingPoints(*m_Links.points);
}

bool TPointLists::SetupPollingPoint(CMeasurePoint* point) {
    if (!point) return false;
    return SetupPollingPoints({point});
}

// Gives each point in setUp a series and a pen colour, marks it as polled, then refills the three
// views. Points in m_Links.points but not in setUp keep their series. It returns false only when
// there is no point list.
bool TPointLists::SetupPollingPoints(const TMeasPointList& setUp) {
    if (!m_Links.points) return false;
    TMeasPointList& points = *m_Links.points;
    // With 5 points and 3 series, 2 more are asked for. This comes before seriesCount is read, so
    // the new series count as free ones below.
    if (m_Links.series.size() < points.size())
        m_Trend.AppendSeries(static_cast<int>(points.size() - m_Links.series.size()));

    // How many drawn points hold each series, and the series none holds, so
    // each point takes the lowest free one without a pass over all points.
    const int seriesCount = static_cast<int>(m_Links.series.size());
    // Counts are kept, not flags, because a point added again may still carry the index of a
    // series that another point has taken since. Series 1 then counts 2 holders; releasing one
    // leaves 1, so it does not become free and the point gets another.
    std::vector<int> holders(static_cast<std::size_t>(seriesCount), 0);
    for (CMeasurePoint* p : points) {
        const int index = p->GetDrawingSettings()->seriesIndex;
        if (index >= 0 && index < seriesCount) ++holders[static_cast<std::size_t>(index)];
    }
    // A copy is sorted for the binary search, because the order of m_Links.points itself is the
    // row order and must not change.
    std::vector<CMeasurePoint*> drawnPoints(points.begin(), points.end());
    std::sort(drawnPoints.begin(), drawnPoints.end());
    // The free series, lowest on top; in rising order it is a heap already.
    std::vector<int> freeSeries;
    for (int index = 0; index < seriesCount; ++index)
        if (holders[static_cast<std::size_t>(index)] == 0) freeSeries.push_back(index);
    std::priority_queue<int, std::vector<int>, std::greater<int>> free(std::greater<int>(), std::move(freeSeries));

    for (CMeasurePoint* point : setUp) {
        if (!point) continue;
        TDrawingSettings* ds = point->GetDrawingSettings();
        // The point lets go of its series first: it may take it again.
        const bool drawn = std::binary_search(drawnPoints.begin(), drawnPoints.end(), point);
        if (drawn && ds->seriesIndex >= 0 && ds->seriesIndex < seriesCount &&
            --holders[static_cast<std::size_t>(ds->seriesIndex)] == 0)
            free.push(ds->seriesIndex);
        ds->seriesIndex = -1;
        // With no free series the index stays -1, so code that indexes m_Links.series must check
        // the range first, as the handlers below do.
        if (!free.empty()) {
            ds->seriesIndex = free.top();
            free.pop();
            if (drawn) ++holders[static_cast<std::size_t>(ds->seriesIndex)];
        }
        // Colour 0 means none: the series index picks a default.
        if (ds->penColor == 0) ds->penColor = DefaultPenColor(ds->seriesIndex);
        point->SetPollint(true);
        point->SetCursorIndexOffset(m_Trend.SampleCounter());
    }

    // FillPollingList also renumbers indexInLog to match the rows.
    FillPollingList(false);
    FillMeasureCombo();
    FillCursorValueList();
    return true;
}

void TPointLists::FindDevicesButtonClick() {
    // The search frees the devices and their points: never under a poll.
    if (IsPollingListLocked(m_Links)) return;
    if (!m_Links.connection) return;
    // The search frees every device and point the lists point to. They let
    // go before it starts (its message boxes run events) and take the new
    // devices as soon as it returns, however it returns: nothing may reach a
    // freed point in the time until the devices event arrives.
    ForgetDevices();
    struct RefillAfter {
        TPointLists& lists;
        ~RefillAfter() { lists.RefillFromDevices(); }
    } refill{*this};
    m_Links.connection->ConnectAndFindDevices();
}

// Blocked signals keep the change handlers from running while the pointers are only partly
// dropped. The members are then cleared by hand, since no handler does it.
void TPointLists::ForgetDevices() {
    {
        const QSignalBlocker blockDevices(ComboBoxDevices);
        const QSignalBlocker blockGroups(ComboBoxGroups);
        ComboBoxDevices->clear();
        ComboBoxGroups->clear();
    }
    m_CurrentDevice = nullptr;
    m_CurrentGroup = nullptr;
    m_GroupList.clear();
    m_GroupPoints.clear();
    ListView_MeasPoints->clear();
}

void TPointLists::RefillFromDevices() {
    FillDeviceCombo();
    // A shown log file keeps its points' series; the return to online sets up the polling points.
    if (m_Links.points && !m_Trend.LogViewMode()) RebuildPollingPoints();
}

void TPointLists::AddToPollingButtonClick() {
    const int row = SelectedRow(ListView_MeasPoints);
    if (IsPollingListLocked(m_Links) || row < 0 || row >= static_cast<int>(m_GroupPoints.size())) return;
    if (!m_Links.points || !m_Links.connection) return;
    // As many points as series means each series is spoken for: with 8 series, the ninth point is
    // turned away here.
    if (m_Links.series.size() == m_Links.points->size()) {
        platform::ShowMessage("Kerättäviä mittauksia maksimimäärä!");
        return;
    }
    CMeasurePoint* point = m_GroupPoints[row];
    // One point has one series: a second entry would draw both into it.
    if (std::find(m_Links.points->begin(), m_Links.points->end(), point) != m_Links.points->end()) return;
    m_PollingListChanged = true;
    // The connection is told first, because SetupPollingPoint looks the point up in m_Links.points
    // and refills the views from there.
    m_Links.connection->AddPollingPoint(point);
    SetupPollingPoint(point);
    point->GetDrawingSettings()->changeFlags |= DS_POLLING_CHANGED;
}

void TPointLists::RemoveFromPollingButtonClick() {
    const int row = SelectedRow(ListViewPollingPoints);
    if (IsPollingListLocked(m_Links) || row < 0 || !m_Links.points || row >= static_cast<int>(m_Links.points->size()))
        return;
    m_PollingListChanged = true;
    TMeasPointList& points = *m_Links.points;
    CMeasurePoint* point = points[row];
    point->SetPollint(false);
    point->GetDrawingSettings()->changeFlags |= DS_POLLING_CHANGED;
    const int s = point->GetDrawingSettings()->seriesIndex;
    if (s >= 0 && s < static_cast<int>(m_Links.series.size())) {
        // The samples are cleared so that the next point given this series does not start with the
        // old curve. The series needs no release: SetupPollingPoints counts holders from
        // m_Links.points only, so with points on 0, 1 and 2, removing the one on 1 makes 1 the
        // next to be given out.
        m_Links.series[s]->data()->clear();
        m_Links.chart->replot(QCustomPlot::rpQueuedReplot);
    }
    // Takes the pointer out of the list; the point is not deleted here. Later points move up one
    // row, so the views are rebuilt.
    points.erase(points.begin() + row);

    FillPollingList(false);
    FillMeasureCombo();
    FillCursorValueList();
    if (ListViewPollingPoints->topLevelItemCount() == 0) m_Trend.ResetCursorIndexMap();
}

// While the polling list is locked the button keeps the state it had; the click handler tests the
// lock itself. In log view a selection never enables it.
void TPointLists::ListView_MeasPointsSelectItem(bool selected) {
    if (IsPollingListLocked(m_Links)) return;
    AddToPollingButton->setEnabled(selected && !m_Trend.LogViewMode());
}

void TPointLists::ListViewPollingPointsSelectItem(bool selected) {
    if (IsPollingListLocked(m_Links)) return;
    RemoveFromPollingButton->setEnabled(selected && !m_Trend.LogViewMode());
}

// Brings each point in line with its check box. It only reads the rows, so it cannot set off
// itemChanged and call itself again.
void TPointLists::ListView_MeasPointsClick() {
    if (!m_Links.points) return;
    TMeasPointList& points = *m_Links.points;
    bool changed = false;
    for (int i = 0; i < static_cast<int>(points.size()); ++i) {
        QTreeWidgetItem* row = ListViewPollingPoints->topLevelItem(i);
        if (!row) break;
        TDrawingSettings* ds = points[i]->GetDrawingSettings();
        const bool ticked = row->checkState(0) == Qt::Checked;
        // Ticked means shown, so the two flags normally differ and the row is skipped. A box just
        // cleared on a visible point gives false and false: hidden becomes true and its series is
        // switched off.
        if (ticked != ds->hidden) continue;
        ds->hidden = !ticked;
        if (ds->seriesIndex >= 0 && ds->seriesIndex < static_cast<int>(m_Links.series.size()))
            m_Links.series[ds->seriesIndex]->setVisible(!ds->hidden);
        changed = true;
    }
    // One queued replot covers all the rows changed in this pass.
    if (changed) m_Links.chart->replot(QCustomPlot::rpQueuedReplot);
}

void TPointLists::PopupMenu1Popup() {
    // The item is greyed out while polling runs. Without an online manager nothing polls, so it
    // stays enabled.
    Ominaisuudet1->setEnabled(!(m_Links.onlineManager && m_Links.onlineManager->IsPolling()));
}
