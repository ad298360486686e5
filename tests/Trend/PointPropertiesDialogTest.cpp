// "Mittauspisteen ominaisuudet": the dialog's fields and change flags, its
// caller from the point lists with the recolouring of drawn values, and the
// pen changes that the drawing-settings file keeps.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>

#include "COnlineManager.h"
#include "DialogStubs.h"
#include "PointPropertiesDialog.h"
#include "TrendRig.h"
#include "testsupport/TempDir.h"

namespace {

// The constructor hooks the point lists' properties request to EditPointProperties, so a test can
// reach the dialog the way a user does, from either list, or build the dialog directly on a point
// from PenPoint. The dialog is modal: it runs inside the click, emit or trigger that opens it, so
// a test registers what to do in it with OnNextDialog beforehand and checks the point, list and
// series once that call returns. Colour choices come from m_Stubs, which hands out the queued
// answers and records what was asked.
class PointPropertiesTest : public TrendRig {
protected:
    PointPropertiesTest() {
        // The links are put together at each request, not once here, because UseDevices replaces
        // the device list and the points later, and one test sets the online manager only for its
        // last part.
        m_Lists->SetPropertiesHandler([this] {
            const TTrendLinks links{m_Chart,      m_Series,        m_Points,          m_DeviceList,
                                    m_Connection, m_OnlineManager, m_MaxPointsPerPen, m_StartDrawingButton};
            EditPointProperties(&m_Window, links, *m_Lists, *m_Trend);
        });
    }
    // Width 3 and offset 1.5 differ from what the dialog shows without a point (1 and "0,0"), so a
    // field left unfilled is noticed. Pure green reads the same in either byte order; tests that
    // care about the order pick another colour.
    CMeasurePoint* PenPoint() {
        CMeasurePoint* p = NewPoint("Menovesi", 0, 1.5);
        p->SetUnit("°C");
        TDrawingSettings* ds = p->GetDrawingSettings();
        ds->penWidth = 3;
        ds->penColor = 0x00FF00;
        ds->penStyle = 2;
        return p;
    }
    // Must run before Poll: the device is added first, then the list and the polling points are
    // fetched, and the combo is filled last from what was fetched.
    void UseDevices() {
        m_Fake.AddTestDevice(3, "Kattila", "QM-410", {"Mittaukset"}, 3);
        m_DeviceList = m_Fake.GetDevices();
        m_Points = m_Fake.GetPollingPoints();
        m_Lists->FillDeviceCombo();
    }
    // The row counts in the group's list, not in the polling list: after a single Poll(1) the
    // point stands on polling row 0. A newly added point goes to the end of m_Points, which is why
    // back() is the one just added.
    CMeasurePoint* Poll(int groupRow) {
        SelectRow(m_Lists->ListView_MeasPoints, groupRow);
        m_Lists->AddToPollingButton->click();
        return m_Points->back();
    }
    // The properties of a polling row, asked by a double click.
    void DoubleClickPollingRow(int row) {
        emit m_PollingList->itemDoubleClicked(m_PollingList->topLevelItem(row), 0);
    }
    DialogStubs m_Stubs;
};

TEST_F(PointPropertiesTest, OpensWithThePointsFields) {
    // The stored 1.5 is shown with a decimal point, and style 2 selects the third of the six
    // items, "Dot".
    TFormMeasPointProperties d(nullptr, PenPoint());
    EXPECT_EQ(d.windowTitle(), QString("Mittauspisteen ominaisuudet"));
    EXPECT_EQ(d.Edit_DrawingFactor->text(), QString("1.5"));
    EXPECT_EQ(d.CSpinEdit_PenWidth->value(), 3);
    EXPECT_EQ(d.Panel_Color->Color(), 0x00FF00);
    EXPECT_EQ(d.EditBoxMeasPointName->text(), QString("Menovesi"));
    EXPECT_EQ(d.EditBoxUnit->text(), QString::fromUtf8("°C"));
    EXPECT_EQ(d.ComboBoxPenStyle->currentText(), QString("Dot"));
    EXPECT_EQ(d.ComboBoxPenStyle->count(), 6);

    TFormMeasPointProperties none(nullptr, nullptr);   // the layout's defaults
    EXPECT_EQ(none.Edit_DrawingFactor->text(), QString("0,0"));
    EXPECT_EQ(none.CSpinEdit_PenWidth->value(), 1);
    // OK has no point to write to here and must still close the dialog as accepted.
    none.Button2->click();
    EXPECT_EQ(none.result(), QDialog::Accepted);
}

TEST_F(PointPropertiesTest, OffsetTextsAreReadWithAPointOrAComma) {
    // A comma is turned into a point in the field itself, so "1,5" is shown as "1.5". Reading
    // stops at the first character that does not belong to the number: " 2.5e1 m" gives 2.5 * 10 =
    // 25 and the text stays as typed. Only where no number is found do both the value and the text
    // become zero.
    const struct {
        const char* typed;
        double stored;
        const char* shown;
    } cases[] = {
        {"1,5", 1.5, "1.5"}, {"-2", -2.0, "-2"}, {"abc", 0.0, "0.0"}, {" 2.5e1 m", 25.0, " 2.5e1 m"}, {"", 0.0, "0.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // A new point for each case starts at offset 1.5, so the 0.0 expected for "abc" and for
        // the empty text has to be written by OK and cannot be left over from the case before.
        CMeasurePoint* p = PenPoint();
        TFormMeasPointProperties d(nullptr, p);
        d.Edit_DrawingFactor->setText(QString::fromUtf8(c.typed));
        d.Button2->click();
        EXPECT_DOUBLE_EQ(p->GetDrawingSettings()->shiftFactor, c.stored);
        EXPECT_EQ(d.Edit_DrawingFactor->text(), QString::fromUtf8(c.shown));
    }
}

TEST_F(PointPropertiesTest, ChangeFlagsSayWhatChanged) {
    using Edit = std::function<void(TFormMeasPointProperties&)>;
    const struct {
        const char* what;
        Edit edit;
        int flags;
    } cases[] = {
        {"nothing", [](TFormMeasPointProperties&) {}, 0},
        {"same colour", [this](TFormMeasPointProperties& d) {
             // The same green as the point's 0x00FF00: choosing a colour sets no flag unless the
             // colour differs.
             m_Stubs.colors = {QColor(0, 255, 0)};
             d.Button_Color->click();
         }, 0},
        {"other colour", [this](TFormMeasPointProperties& d) {
             m_Stubs.colors = {QColor(255, 0, 0)};
             d.Button_Color->click();
         }, DS_COLOR_CHANGED},
        {"name and unit", [](TFormMeasPointProperties& d) {
             d.EditBoxMeasPointName->setText("menovesi");   // case counts
             d.EditBoxUnit->setText("K");
         }, DS_NAME_CHANGED | DS_UNIT_CHANGED},
        {"width", [](TFormMeasPointProperties& d) { d.CSpinEdit_PenWidth->stepUp(); }, DS_PEN_CHANGED},
        {"style", [](TFormMeasPointProperties& d) { d.ComboBoxPenStyle->setCurrentIndex(5); }, DS_PEN_CHANGED},
        {"offset", [](TFormMeasPointProperties& d) { d.Edit_DrawingFactor->setText("1,6"); }, DS_PEN_CHANGED},
        {"offset written otherwise", [](TFormMeasPointProperties& d) { d.Edit_DrawingFactor->setText("1,50"); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CMeasurePoint* p = PenPoint();
        TFormMeasPointProperties d(nullptr, p);
        // The edit works on the open dialog; the flags are compared only after OK, against the
        // values the point had until then.
        c.edit(d);
        d.Button2->click();
        // Compared as a whole, so a flag too many fails as well. Width, style and offset share
        // DS_PEN_CHANGED. The offset is compared as a number: "1,6" differs from 1.5, while "1,50"
        // reads as 1.5 and counts as unchanged.
        EXPECT_EQ(p->GetDrawingSettings()->changeFlags, c.flags);
    }
    EXPECT_EQ(m_Stubs.colorsAsked.at(0).start, QColor(0, 255, 0).name());   // opens on the panel's colour

    // The width is set by the arrows only.
    TFormMeasPointProperties d(nullptr, PenPoint());
    // The spin box keeps its text in an inner line edit; read-only stops typing there, while
    // stepUp and the arrows still work.
    EXPECT_TRUE(d.CSpinEdit_PenWidth->findChild<QLineEdit*>()->isReadOnly());
}

TEST_F(PointPropertiesTest, StyleOutsideTheListOpensWithNoneSelected) {
    CMeasurePoint* p = PenPoint();
    // The items run from 0 to 5, so 6 is the first style with no item of its own.
    p->GetDrawingSettings()->penStyle = 6;
    TFormMeasPointProperties d(nullptr, p);
    EXPECT_EQ(d.ComboBoxPenStyle->currentIndex(), -1);
    d.Button2->click();
    // OK stores the combo's index as it stands, so the 6 is not kept even though nothing was
    // edited.
    EXPECT_EQ(p->GetDrawingSettings()->penStyle, -1);

    // Cancel leaves the point as it was.
    CMeasurePoint* q = PenPoint();
    TFormMeasPointProperties e(nullptr, q);
    e.EditBoxMeasPointName->setText("other");
    e.CSpinEdit_PenWidth->setValue(5);
    e.Button1->click();
    EXPECT_EQ(e.result(), QDialog::Rejected);
    EXPECT_EQ(q->GetName(), "Menovesi");
    EXPECT_EQ(q->GetDrawingSettings()->penWidth, 3);
    EXPECT_EQ(q->GetDrawingSettings()->changeFlags, 0);
}

TEST_F(PointPropertiesTest, NewColourRecoloursTheValuesDrawnOfAPolledPoint) {
    UseDevices();
    CMeasurePoint* first = Poll(0);
    CMeasurePoint* second = Poll(1);
    m_Trend->ApplyDrawingSettings();
    // One value for each polled point in polling order: the first point gets 20 and 21, the second
    // 30 and 31.
    Cycle({{20.0, At(0), false}, {30.0, At(0), false}});
    Cycle({{21.0, At(5), false}, {31.0, At(5), false}});
    // The series is looked up through the point's own index instead of being taken as equal to its
    // polling row.
    const int s = second->GetDrawingSettings()->seriesIndex;
    // Kept from before the edit, to show afterwards that only the edited point's pen was
    // recoloured.
    const QColor firstColour = m_Series[first->GetDrawingSettings()->seriesIndex]->pen().color();

    OnNextDialog<TFormMeasPointProperties>([&](TFormMeasPointProperties& d) {
        m_Stubs.colors = {QColor(200, 10, 20)};
        d.Button_Color->click();
        d.Edit_DrawingFactor->setText("2,5");
        d.Button2->click();
    });
    DoubleClickPollingRow(1);
    // Red is in the lowest byte: 200 is C8, 10 is 0A and 20 is 14, which gives 0x140AC8.
    EXPECT_EQ(second->GetDrawingSettings()->penColor, 0x140AC8);
    EXPECT_EQ(m_Series[s]->pen().color(), QColor(200, 10, 20));
    // Both values are still there: the series is recoloured in place, without being emptied or
    // drawn anew.
    EXPECT_EQ(m_Series[s]->data()->size(), 2);
    EXPECT_EQ(m_Series[first->GetDrawingSettings()->seriesIndex]->pen().color(), firstColour);
    QTreeWidgetItem* row = m_PollingList->topLevelItem(1);
    EXPECT_EQ(row->foreground(1).color(), QColor(200, 10, 20));
    EXPECT_EQ(row->text(3), QString(" 2.5"));
    // The new offset applies to values added from now on.
    EXPECT_EQ(Values(s), (std::vector<double>{30.0, 31.0}));
}

TEST_F(PointPropertiesTest, PointOfTheGroupListCanBeEditedWithoutPolling) {
    UseDevices();
    Poll(0);
    SelectRow(m_Lists->ListView_MeasPoints, 2);
    // Asks for the menu as a right click on the list would, then closes it again so that it is not
    // left open when the action is triggered directly below.
    emit m_Lists->ListView_MeasPoints->customContextMenuRequested(QPoint(5, 5));
    m_Lists->PopupMenu1->hide();
    OnNextDialog<TFormMeasPointProperties>([&](TFormMeasPointProperties& d) {
        EXPECT_EQ(d.EditBoxMeasPointName->text(), QString("Mittaukset/3"));
        d.EditBoxMeasPointName->setText("Paluuvesi");
        d.EditBoxUnit->setText("K");
        d.Edit_DrawingFactor->setText("-1");
        m_Stubs.colors = {QColor(1, 2, 3)};
        d.Button_Color->click();
        d.Button2->click();
    });
    m_Lists->Ominaisuudet1->trigger();
    QTreeWidgetItem* row = m_Lists->ListView_MeasPoints->topLevelItem(2);
    EXPECT_EQ(row->text(0), QString("Paluuvesi"));
    EXPECT_EQ(row->text(1), QString("K"));
    // The offset is shown with one decimal even when a whole number was typed. It is in column 2
    // here, but in column 3 of the polling list.
    EXPECT_EQ(row->text(2), QString("-1.0"));
    EXPECT_FALSE(m_Points->back()->GetName() == "Paluuvesi");   // the polled point is another one

    // Nothing while the worker polls.
    COnlineManager manager(true, [](int, TMeasDataList*) {});
    m_OnlineManager = &manager;
    manager.StartPolling();
    // A dialog opened by mistake would hold the test inside its own event loop. The timer fires in
    // that same loop, reports the failure and closes the dialog; when none opens, the timer goes
    // out of scope unfired.
    QTimer guard;   // ends a dialog that should not have opened
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "a dialog opened while polling";
            d->reject();
        }
    });
    guard.start(1000);
    m_Lists->Ominaisuudet1->trigger();
    EXPECT_EQ(m_Lists->ListView_MeasPoints->topLevelItem(2)->text(0), QString("Paluuvesi"));
    manager.StopPolling();
    // The manager is a local of this test, so the fixture must not keep its address after the test
    // body ends.
    m_OnlineManager = nullptr;
}

TEST_F(PointPropertiesTest, AWidthChangeAloneSurvivesTheDrawingSettingsFile) {
    UseDevices();
    CMeasurePoint* p = Poll(1);
    testsupport::TempDir dir;
    const std::string file = dir.File("site.stn");
    // Adding the point to polling sets flags of its own. Saving once clears them, so what the
    // second save writes depends only on the flags that the dialog sets.
    ASSERT_TRUE(m_Fake.SaveDrawingSettings(m_DeviceList, file, false, false));   // polling saved, flags cleared
    ASSERT_EQ(p->GetDrawingSettings()->changeFlags, 0);

    OnNextDialog<TFormMeasPointProperties>([&](TFormMeasPointProperties& d) {
        d.CSpinEdit_PenWidth->setValue(4);
        d.ComboBoxPenStyle->setCurrentIndex(3);
        d.Button2->click();
    });
    DoubleClickPollingRow(0);
    ASSERT_TRUE(m_Fake.SaveDrawingSettings(m_DeviceList, file, false, false));
    // Other values are put in memory, so the 4 and 3 expected below can only come from the file.
    p->GetDrawingSettings()->penWidth = 1;
    p->GetDrawingSettings()->penStyle = 0;
    m_Fake.LoadDrawingSettings(m_DeviceList, file);
    EXPECT_EQ(p->GetDrawingSettings()->penWidth, 4);
    EXPECT_EQ(p->GetDrawingSettings()->penStyle, 3);
}

TEST_F(PointPropertiesTest, SmallDotsDrawAOneOnTwoOffLine) {
    CMeasurePoint* p = PenPoint();
    p->GetDrawingSettings()->penStyle = 5;
    Draw({p});
    m_Trend->ApplyDrawingSettings();
    const QPen pen = m_Series[0]->pen();
    EXPECT_EQ(pen.style(), Qt::CustomDashLine);
    // Qt counts dash lengths in pen widths: with this point's width of 3, the dots are 3 long and
    // the gaps 6.
    EXPECT_EQ(pen.dashPattern(), (QList<qreal>{1, 2}));
}

}  // namespace
