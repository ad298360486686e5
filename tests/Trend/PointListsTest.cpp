// The tab "Mittauspisteet": device and group choice, adding to and removing
// from polling, series indices and default colours, hiding lines.
#include <limits>
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <functional>
#include <stdexcept>

#include "COnlineManager.h"

#include "TrendRig.h"

namespace {

// The set-up gives no devices: a test that needs them calls UseDevices itself before Add or
// SeriesIndices, and the first combo check relies on there being none until then.
class PointListsTest : public TrendRig {
protected:
    // Makes one device with two groups of three points. Both rig pointers are aimed at the
    // connection's own lists before FillDeviceCombo runs, because filling reads m_DeviceList and
    // would leave the combos empty without it.
    void UseDevices() {
        m_Fake.AddTestDevice(3, "Kattila", "QM-410", {"Mittaukset", "Tilat"}, 3);
        m_DeviceList = m_Fake.GetDevices();
        m_Points = m_Fake.GetPollingPoints();
        m_Lists->FillDeviceCombo();
    }
    // Adds the group's row as the operator does: select, then the button.
    void Add(int row) {
        // Selecting comes first because the selection enables the button, and Qt ignores click()
        // on a disabled one. Where adding is not allowed, Add therefore quietly does nothing, and
        // the caller has to check m_Points.
        SelectRow(m_Lists->ListView_MeasPoints, row);
        m_Lists->AddToPollingButton->click();
    }
    // The order is that of the polling list, so the result tells which series each position got,
    // not which series are in use.
    std::vector<int> SeriesIndices() const {
        std::vector<int> out;
        for (CMeasurePoint* p : *m_Points) out.push_back(p->GetDrawingSettings()->seriesIndex);
        return out;
    }
};

// A search as the RS-232 plug-in makes it: every device and point freed at
// once, a new device found, its drawing settings polling one of its points;
// then a message box, during which events run. The devices event comes
// only later, from the connection's timer.
class TSearchingConnection : public TFakeConnection {
public:
    // The order matters: the old points are gone before duringMessage runs, so a list row still
    // holding one of them would be caught while events are handled. The exception comes last, when
    // the new devices are already in place.
    void ConnectAndFindDevices() override {
        ClearDevices();
        CDevice* d = AddTestDevice(5, "Uusi", "QM-850", {"Piiri"}, 2);
        // The group number counts from one and the point number from zero, so (1, 1) is the second
        // point of the first group, listed as "Piiri/2".
        AddPollingPoint(d->GetMeasPoint(1, 1));
        if (duringMessage) duringMessage();
        if (throwAfter) throw std::runtime_error("'zz' is not a valid integer value");
    }
    // Runs inside ConnectAndFindDevices, before the caller gets control back. Left empty, it is
    // skipped.
    std::function<void()> duringMessage;
    // Makes the search fail after its work is done, so the caller sees an exception although the
    // device list has changed.
    bool throwAfter = false;
};

// Puts m_Searching in the place of the rig's own fake connection, and starts each test with a
// device listed and one of its points polled.
class DeviceSearchTest : public PointListsTest {
protected:
    void SetUp() override {
        m_Connection = &m_Searching;
        m_Searching.AddTestDevice(3, "Kattila", "QM-410", {"Mittaukset", "Tilat"}, 3);
        m_DeviceList = m_Searching.GetDevices();
        m_Points = m_Searching.GetPollingPoints();
        m_Lists->FillDeviceCombo();
        // Gives the polling list a row whose point the search will free; without it the tests
        // would start from a polling list with nothing to go stale.
        Add(0);
        ASSERT_EQ(m_Points->size(), 1u);
    }
    void TearDown() override {
        // The rig outlives this connection.
        m_Connection = &m_Fake;
        // Both pointers lead into m_Searching, which as a member of this derived class is
        // destroyed before the rig's members. Clearing them keeps the rig's own destruction away
        // from lists that no longer exist.
        m_DeviceList = nullptr;
        m_Points = nullptr;
    }
    // The lists show the new device's group and polled point, and adding
    // takes the new device's point.
    void ExpectNewDeviceListed() {
        // A failed ASSERT leaves just this helper, not the test that called it, so callers make it
        // their last step.
        ASSERT_EQ(m_Lists->ComboBoxDevices->count(), 1);
        EXPECT_EQ(m_Lists->ComboBoxDevices->currentText(), QString("Uusi(QM-850)"));
        EXPECT_EQ(m_Lists->ComboBoxGroups->currentText(), QString("Piiri"));
        ASSERT_EQ(m_Lists->ListView_MeasPoints->topLevelItemCount(), 2);
        ASSERT_EQ(m_PollingList->topLevelItemCount(), 1);
        EXPECT_EQ(m_PollingList->topLevelItem(0)->text(1), QString("Piiri/2"));
        // "Piiri/2" is polled already, so row 0 is a point still free to add. Comparing pointers
        // below, not names, shows that the row leads to the new device's object.
        Add(0);
        ASSERT_EQ(m_Points->size(), 2u);
        EXPECT_EQ((*m_Points)[1], m_Searching.GetDevices()->front()->GetMeasPoint(1, 0));
    }
    TSearchingConnection m_Searching;
};

TEST_F(DeviceSearchTest, ListsTakeTheNewDevicesAsSoonAsTheSearchReturns) {
    // Whatever the operator does while the search's message is up reaches
    // no freed point: the lists hold none then.
    m_Searching.duringMessage = [&] {
        // Zero rows here means the lists were emptied before the connection was asked to search,
        // not after it returned.
        EXPECT_EQ(m_Lists->ListView_MeasPoints->topLevelItemCount(), 0);
        // This must add nothing: the helper at the end expects a single polled point, the one the
        // search itself added.
        Add(0);
        m_Lists->ComboBoxGroups->setCurrentIndex(0);
        m_Lists->ListView_MeasPoints->clearSelection();
    };
    // click() runs the handler to its end before returning. The checks follow with no event loop
    // in between, so the lists cannot owe their contents to the later devices event.
    m_Lists->FindDevicesButton->click();
    ExpectNewDeviceListed();
}

TEST_F(DeviceSearchTest, ASearchThatThrowsStillLeavesTheListsOnTheNewDevices) {
    m_Searching.throwAfter = true;
    // The handler is called directly because an exception must not travel through Qt's signal
    // delivery, which does not support it. EXPECT_THROW also needs it to come out of the handler,
    // not be swallowed there.
    EXPECT_THROW(m_Lists->FindDevicesButtonClick(), std::runtime_error);
    ExpectNewDeviceListed();
}

TEST_F(PointListsTest, DevicesFillTheCombosAndTheFirstGroupsPoints) {
    m_Lists->FillDeviceCombo();   // no device list yet
    EXPECT_EQ(m_Lists->ComboBoxDevices->count(), 0);

    UseDevices();
    ASSERT_EQ(m_Lists->ComboBoxDevices->count(), 1);
    EXPECT_EQ(m_Lists->ComboBoxDevices->currentText(), QString("Kattila(QM-410)"));
    EXPECT_EQ(m_Lists->ComboBoxGroups->count(), 2);
    ASSERT_EQ(m_Lists->ListView_MeasPoints->topLevelItemCount(), 3);
    QTreeWidgetItem* row = m_Lists->ListView_MeasPoints->topLevelItem(0);
    EXPECT_EQ(row->text(0), QString("Mittaukset/1"));
    EXPECT_EQ(row->text(1), QString::fromUtf8("°C"));
    // One decimal in a field of four characters: 0 becomes "0.0", padded with one space on the
    // left.
    EXPECT_EQ(row->text(2), QString(" 0.0"));
    EXPECT_EQ(row->foreground(0).color(), QColor(Qt::white));

    m_Lists->ComboBoxGroups->setCurrentIndex(1);
    EXPECT_EQ(m_Lists->ListView_MeasPoints->topLevelItem(0)->text(0), QString("Tilat/1"));

    // The rows refer to points that this call removes, so the refill follows at once. Emptying
    // must reach through from devices to groups to points, though only the device combo is filled
    // by name.
    m_Fake.ClearDevices();
    m_Lists->FillDeviceCombo();
    EXPECT_EQ(m_Lists->ComboBoxGroups->count(), 0);
    EXPECT_EQ(m_Lists->ListView_MeasPoints->topLevelItemCount(), 0);
}

TEST_F(PointListsTest, AddingPollsThePointAndListsIt) {
    UseDevices();
    EXPECT_FALSE(m_Lists->AddToPollingButton->isEnabled());
    SelectRow(m_Lists->ListView_MeasPoints, 1);
    EXPECT_TRUE(m_Lists->AddToPollingButton->isEnabled());
    // Cleared after the selection and just before the click, so the flag found set below can come
    // only from the adding.
    m_Lists->SetPollingListChanged(false);
    m_Lists->AddToPollingButton->click();

    ASSERT_EQ(m_Points->size(), 1u);
    CMeasurePoint* p = (*m_Points)[0];
    EXPECT_EQ(p->GetName(), "Mittaukset/2");
    EXPECT_TRUE(p->IsPolling());
    // Tests the one bit, since other change flags may be set along with it.
    EXPECT_TRUE(p->GetDrawingSettings()->changeFlags & DS_POLLING_CHANGED);
    EXPECT_TRUE(m_Lists->PollingListChanged());
    QTreeWidgetItem* row = m_PollingList->topLevelItem(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(0), QString("Kattila(QM-410)"));
    EXPECT_EQ(row->text(1), QString("Mittaukset/2"));
    EXPECT_EQ(row->checkState(0), Qt::Checked);
    EXPECT_EQ(row->foreground(1).color(), FromTColor(DEFAULT_PEN_COLORS[0]));
    // The cursor list puts the log device name and a space before the point's name. This point has
    // no log device name, which leaves the leading space, while the polling list falls back to the
    // device's own name.
    EXPECT_EQ(m_CursorList->topLevelItem(0)->text(0), QString(" Mittaukset/2"));
    EXPECT_EQ(m_Lists->ComboBox_Measure->currentText(), QString("Mittaukset/2"));

    // The same point twice would share one series.
    Add(1);
    EXPECT_EQ(m_Points->size(), 1u);
}

TEST_F(PointListsTest, FreshListOfThreeGetsSeriesOneTwoZero) {
    UseDevices();
    CDevice* d = (*m_DeviceList)[0];
    // The points go straight into the connection's list, past the button, so the series are handed
    // out by RebuildPollingPoints for the whole list at once.
    for (int i = 0; i < 3; ++i) m_Fake.AddPollingPoint(d->GetMeasPoint(1, i));
    m_Lists->RebuildPollingPoints();
    // Points set up one by one get 0, 1, 2 in turn, as the default colour test shows. A list
    // rebuilt whole starts from 1 instead, and the last of the three takes 0.
    EXPECT_EQ(SeriesIndices(), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(m_PollingList->topLevelItemCount(), 3);
}

// Each row shows its own point: its device, name, unit, its offset as
// "%4.1f" shows it with a point for the separator, its check box and its
// pen colour, whether these are the ones of the row before it or not; the
// measurement choice lists the same points.
TEST_F(PointListsTest, RowsShowTheirOwnPoints) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double offset;
        int colour;
        const char* device;
        const char* unit;
        bool hidden;
    };
    // Neighbouring rows share some values and differ in others, so a value carried over from the
    // row before shows up as a wrong cell. The first two offsets, 0 and -0.0, compare equal
    // although their signs differ. 999.95 rounds to "1000.0", six characters: the width of four
    // pads short numbers but does not cut long ones.
    const Case cases[] = {
        {0, 0x0000FF, "K1", "C", false},         {-0.0, 0x0000FF, "K1", "C", true},
        {2.5, 0x00FF00, "K1", "%", true},        {-2.5, 0x00FF00, "K2", "%", false},
        {0.25, 0x00FF00, "K2", "C", false},      {0.35, 0x0000FF, "K2", "C", false},
        {-0.05, 0xFF0000, "K1", "", true},       {12.25, 0xFF0000, "", "", false},
        {999.95, 0x0000FF, "", "bar", false},    {1e6, 0x0000FF, "K3", "bar", true},
        {-1e300, 0x808080, "K3", "bar", false},  {inf, 0x808080, "K3", "bar", false},
        {-inf, 0x0000FF, "K3", "C", true},
    };
    std::vector<CMeasurePoint*> points;
    for (const Case& c : cases) {
        points.push_back(NewPoint("p" + std::to_string(points.size()), 0, c.offset));
        points.back()->SetLogDeviceName(c.device);
        points.back()->SetUnit(c.unit);
        points.back()->GetDrawingSettings()->penColor = c.colour;
        points.back()->GetDrawingSettings()->hidden = c.hidden;
    }
    Draw(points);
    ASSERT_TRUE(m_Lists->SetupPollingPoints(points));
    const int n = static_cast<int>(std::size(cases));
    ASSERT_EQ(m_PollingList->topLevelItemCount(), n);
    ASSERT_EQ(m_CursorList->topLevelItemCount(), n);
    ASSERT_EQ(m_Lists->ComboBox_Measure->count(), n);
    for (int i = 0; i < n; ++i) {
        const Case& c = cases[i];
        const QString name = QString("p%1").arg(i);
        QTreeWidgetItem* row = m_PollingList->topLevelItem(i);
        // These points get their device text from the log device name alone, so an empty name must
        // give an empty cell, not the name from the previous row.
        EXPECT_EQ(row->text(0), QString(c.device)) << i;
        EXPECT_EQ(row->text(1), name) << i;
        EXPECT_EQ(row->text(2), QString(c.unit)) << i;
        EXPECT_EQ(row->text(3), QString::asprintf("%4.1f", c.offset)) << i;
        EXPECT_EQ(row->checkState(0), c.hidden ? Qt::Unchecked : Qt::Checked) << i;
        for (int col = 0; col < 4; ++col) EXPECT_EQ(row->foreground(col).color(), FromTColor(c.colour)) << i << " " << col;
        QTreeWidgetItem* cursorRow = m_CursorList->topLevelItem(i);
        EXPECT_EQ(cursorRow->text(0), QString(c.device) + " " + name) << i;
        // An invalid value, not Qt::Unchecked, is what makes the view draw no box; an unchecked
        // state would show an empty one.
        EXPECT_FALSE(cursorRow->data(0, Qt::CheckStateRole).isValid()) << i;   // no check box
        for (int col = 0; col < 2; ++col)
            EXPECT_EQ(cursorRow->foreground(col).color(), FromTColor(c.colour)) << i << " " << col;
        EXPECT_EQ(m_Lists->ComboBox_Measure->itemText(i), name) << i;
    }
    // A row changed later is that row's alone.
    m_PollingList->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    m_CursorList->topLevelItem(0)->setText(1, "21.5");
    // Row 5 has the same colour and unit as row 0 and is ticked too, so state shared between
    // similar rows would show here.
    EXPECT_EQ(m_PollingList->topLevelItem(5)->checkState(0), Qt::Checked);
    EXPECT_EQ(m_CursorList->topLevelItem(5)->text(1), QString());
}

TEST_F(PointListsTest, DefaultColoursBySeriesIndexAndBlueFromFifteen) {
    std::vector<CMeasurePoint*> points;
    for (int i = 0; i < 16; ++i) points.push_back(NewPoint("p" + std::to_string(i)));
    // The list is emptied and refilled one point at a time, so each SetupPollingPoint call sees
    // the points before it and its own, not those still to come.
    m_OwnPoints.clear();
    m_Points = &m_OwnPoints;
    for (CMeasurePoint* p : points) {
        m_OwnPoints.push_back(p);
        ASSERT_TRUE(m_Lists->SetupPollingPoint(p));
    }
    // The sixteenth point finds series 0 to 14 taken, and setting it up adds a new one. The add
    // button behaves differently: with no free series it refuses with a message.
    EXPECT_EQ(m_Series.size(), 16u);   // one series appended for the sixteenth
    // Series 12 and 14 share a colour, so a colour does not identify a series; the index is
    // checked separately.
    const std::pair<int, QColor> expected[] = {
        {0, QColor(255, 255, 255)}, {3, QColor(255, 128, 0)}, {5, QColor(162, 162, 81)},
        {12, QColor(128, 128, 255)}, {14, QColor(128, 128, 255)}, {15, QColor(0, 0, 255)},
    };
    for (const auto& [index, colour] : expected) {
        EXPECT_EQ(points[index]->GetDrawingSettings()->seriesIndex, index);
        EXPECT_EQ(FromTColor(points[index]->GetDrawingSettings()->penColor), colour) << index;
    }
    // A colour of its own is kept.
    CMeasurePoint* own = NewPoint("own");
    own->GetDrawingSettings()->penColor = 0x123456;
    m_OwnPoints.push_back(own);
    m_Lists->SetupPollingPoint(own);
    EXPECT_EQ(own->GetDrawingSettings()->penColor, 0x123456);
    // A null point is answered with false, so the caller learns of it from the result.
    EXPECT_FALSE(m_Lists->SetupPollingPoint(nullptr));
}

TEST_F(PointListsTest, AllSeriesInUseGivesTheMaximumMessage) {
    UseDevices();
    while (m_Series.size() > 3) m_Series.pop_back();   // three pens in all
    for (int i = 0; i < 3; ++i) Add(i);
    ASSERT_EQ(m_Points->size(), 3u);
    // All three points of the first group are polled by now. The fourth has to come from the other
    // group, or it would be turned down as a duplicate and the limit would not be reached.
    m_Lists->ComboBoxGroups->setCurrentIndex(1);
    Add(0);
    // Comparing the whole vector also proves that the message came once and that the three earlier
    // additions gave none.
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Kerättäviä mittauksia maksimimäärä!"});
    EXPECT_EQ(m_Points->size(), 3u);
    EXPECT_EQ(m_PollingList->topLevelItemCount(), 3);
}

TEST_F(PointListsTest, RemovingRenumbersAndTheLastEmptiesTheCursorMap) {
    UseDevices();
    for (int i = 0; i < 3; ++i) Add(i);
    // The pointer is still read after the point has left the polling list: removal ends the
    // polling but does not free the point, which belongs to its device.
    CMeasurePoint* first = (*m_Points)[0];
    // Taken before the removal, so that the check on the emptied series does not depend on what
    // the removed point's settings hold afterwards.
    const int firstSeries = first->GetDrawingSettings()->seriesIndex;
    TMeasData a{1, At(0), false}, b{2, At(0), false}, c{3, At(0), false};
    // The list holds pointers to the three locals, so changing their times is enough to make the
    // second cycle.
    TMeasDataList cycle{&a, &b, &c};
    m_Trend->HandleOnlineMeasValues(1, &cycle);
    a.time = b.time = c.time = At(5);
    m_Trend->HandleOnlineMeasValues(1, &cycle);
    // Makes sure the map has contents; otherwise finding it empty at the end would prove nothing.
    ASSERT_FALSE(m_Trend->CursorIndexMap().Empty());

    SelectRow(m_PollingList, 0);
    EXPECT_TRUE(m_Lists->RemoveFromPollingButton->isEnabled());
    m_Lists->RemoveFromPollingButton->click();
    EXPECT_FALSE(first->IsPolling());
    // The line's data goes with the point, so a point given this series later does not start on
    // top of old values.
    EXPECT_EQ(m_Series[firstSeries]->dataCount(), 0);
    ASSERT_EQ(m_Points->size(), 2u);
    // The index follows the position in the polling list: once the first of three is gone, the
    // remaining two are numbered 0 and 1.
    EXPECT_EQ((*m_Points)[0]->GetDrawingSettings()->indexInLog, 0);
    EXPECT_EQ((*m_Points)[1]->GetDrawingSettings()->indexInLog, 1);
    EXPECT_EQ(m_CursorList->topLevelItemCount(), 2);
    EXPECT_FALSE(m_Trend->CursorIndexMap().Empty());

    for (int i = 0; i < 2; ++i) {
        // Row 0 each time, because the remaining row moves up after a removal.
        SelectRow(m_PollingList, 0);
        m_Lists->RemoveFromPollingButton->click();
    }
    EXPECT_TRUE(m_Points->empty());
    EXPECT_TRUE(m_Trend->CursorIndexMap().Empty());
}

TEST_F(PointListsTest, UntickingHidesTheLineAndTickingShowsIt) {
    UseDevices();
    Add(0);
    CMeasurePoint* p = (*m_Points)[0];
    // The series is looked up through the point's own index, not the row number, since the two
    // need not agree.
    QCPGraph* series = m_Series[p->GetDrawingSettings()->seriesIndex];
    // Changing the item's state makes the tree send its change signal, so this reaches the handler
    // without a mouse.
    m_PollingList->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_TRUE(p->GetDrawingSettings()->hidden);
    EXPECT_FALSE(series->visible());
    m_PollingList->topLevelItem(0)->setCheckState(0, Qt::Checked);
    EXPECT_FALSE(p->GetDrawingSettings()->hidden);
    EXPECT_TRUE(series->visible());
}

// A click on a row's box, through the view as the operator's mouse makes
// it: the row's box shows the point's state, and each click turns it over.
TEST_F(PointListsTest, AClickOnTheBoxHidesTheLineAndTheNextShowsIt) {
    UseDevices();
    Add(0);
    Add(1);
    m_Window.resize(600, 800);
    m_Window.show();
    // Lets the shown window finish its layout, on which the rectangles below depend.
    QApplication::processEvents();
    const auto clickBox = [this](int row) {
        // Describes the cell to the style roughly as the item delegate does, so the style itself
        // tells where the box lies. A fixed pixel position would miss under another style or font.
        QStyleOptionViewItem option;
        option.initFrom(m_PollingList);
        option.rect = m_PollingList->visualRect(m_PollingList->model()->index(row, 0));
        // The style reserves room for a check box only when told that the cell has one.
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.text = m_PollingList->topLevelItem(row)->text(0);
        const QPointF at =
            m_PollingList->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, m_PollingList)
                .center();
        const QPointF global = m_PollingList->viewport()->mapToGlobal(at);
        // Qt's item delegate turns the box over on the release, so a press alone would change
        // nothing.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, at, global, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            // Item views take mouse events on their viewport, and the position is in its
            // coordinates. sendEvent returns after handling, so an event on the stack is enough.
            QApplication::sendEvent(m_PollingList->viewport(), &e);
        }
    };
    CMeasurePoint* second = (*m_Points)[1];
    QCPGraph* series = m_Series[second->GetDrawingSettings()->seriesIndex];
    // Three clicks show that the state turns both ways and back again. If the view and a handler
    // of the list's own both turned the box, each click would cancel itself out and the first
    // check would fail.
    for (bool hidden : {true, false, true}) {
        clickBox(1);
        EXPECT_EQ(m_PollingList->topLevelItem(1)->checkState(0), hidden ? Qt::Unchecked : Qt::Checked);
        EXPECT_EQ(second->GetDrawingSettings()->hidden, hidden);
        EXPECT_EQ(series->visible(), !hidden);
    }
    // The other row keeps its box and its line.
    EXPECT_EQ(m_PollingList->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_FALSE((*m_Points)[0]->GetDrawingSettings()->hidden);
}

TEST_F(PointListsTest, LogDeviceNameWinsAndNothingChangesWhileCollecting) {
    UseDevices();
    Add(0);
    (*m_Points)[0]->SetLogDeviceName("Loki");
    // Until the name was set the row read "Kattila(QM-410)"; after this refill the log device name
    // takes its place.
    m_Lists->FillPollingList(true);
    EXPECT_EQ(m_PollingList->topLevelItem(0)->text(0), QString("Loki"));

    // A Tag of 1 on the start button is what marks collection as running.
    m_StartDrawingButton->setProperty("Tag", 1);
    m_Lists->AddToPollingButton->setEnabled(true);
    Add(1);
    EXPECT_EQ(m_Points->size(), 1u);
    SelectRow(m_PollingList, 0);
    // Calls the handler itself, so the refusal is tested there even when the button is disabled.
    m_Lists->RemoveFromPollingButtonClick();
    EXPECT_EQ(m_Points->size(), 1u);

    // While a log is shown, selections never enable adding.
    m_StartDrawingButton->setProperty("Tag", 0);
    // Collection was marked as ended first, so the shown log is the reason left for the button to
    // stay disabled.
    m_Trend->SetLogViewMode(true);
    SelectRow(m_Lists->ListView_MeasPoints, 2);
    EXPECT_FALSE(m_Lists->AddToPollingButton->isEnabled());
}

// A double click on a point of the group adds it exactly where the add
// button could be pressed.
TEST_F(PointListsTest, DoubleClickAddsOnlyWhereTheAddButtonCould) {
    UseDevices();
    m_Window.resize(600, 800);
    m_Window.show();
    const auto doubleClick = [this](int row) {
        QTreeWidget* list = m_Lists->ListView_MeasPoints;
        const QPointF at(20, list->visualItemRect(list->topLevelItem(row)).center().y());
        const QPointF global = list->viewport()->mapToGlobal(at);
        // Qt delivers a double click as these four events. The first press selects the row, as it
        // would for the operator.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, at, global, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(list->viewport(), &e);
        }
    };
    struct Case {
        const char* what;
        bool logShown, collecting;
        size_t points;
    } cases[] = {
        {"a log file shown", true, false, 0},
        {"collecting", false, true, 0},
        {"online and idle", false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_Trend->SetLogViewMode(c.logShown);
        m_StartDrawingButton->setProperty("Tag", c.collecting ? 1 : 0);
        m_Lists->SetPollingListChanged(false);
        // Without a selection left from the round before, the click itself has to select the row.
        m_Lists->ListView_MeasPoints->clearSelection();
        doubleClick(1);
        EXPECT_EQ(m_Points->size(), c.points);
        // The flag must follow the adding: a refused double click may not mark the list as
        // changed.
        EXPECT_EQ(m_Lists->PollingListChanged(), c.points > 0);
    }
    m_StartDrawingButton->setProperty("Tag", 0);
    m_Trend->SetLogViewMode(false);
}

TEST_F(PointListsTest, PressInTheCursorListSelectsThePollingRowAndPropertiesFollowPolling) {
    UseDevices();
    for (int i = 0; i < 3; ++i) Add(i);
    m_Window.resize(600, 800);
    m_Window.show();
    const QRect second = m_CursorList->visualItemRect(m_CursorList->topLevelItem(1));
    const QPointF at(200, second.center().y());
    QMouseEvent press(QEvent::MouseButtonPress, at, m_CursorList->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_CursorList->viewport(), &press);
    ASSERT_EQ(m_PollingList->selectedItems().size(), 1);
    // Row 1 of the cursor list selects row 1 of the polling list, which is right because both list
    // the same points in the same order.
    EXPECT_EQ(m_PollingList->indexOfTopLevelItem(m_PollingList->selectedItems().first()), 1);
    EXPECT_TRUE(m_Lists->RemoveFromPollingButton->isEnabled());

    COnlineManager manager(true, [](int, TMeasDataList*) {});
    // The rig now points at a local object, so the pointer is cleared again before this scope ends
    // and the manager is destroyed.
    m_OnlineManager = &manager;
    m_Lists->PopupMenu1Popup();
    EXPECT_TRUE(m_Lists->Ominaisuudet1->isEnabled());
    manager.StartPolling();
    // The menu item's state is worked out as the menu opens, so it has to be opened again to take
    // in the started polling.
    m_Lists->PopupMenu1Popup();
    EXPECT_FALSE(m_Lists->Ominaisuudet1->isEnabled());
    manager.StopPolling();
    m_OnlineManager = nullptr;
}

TEST_F(PointListsTest, FindDevicesAsksTheConnection) {
    m_Lists->FindDevicesButton->click();
    EXPECT_EQ(m_Fake.findCalls, 1);
}

}  // namespace
