// The chart view: the time axis's label format, value-axis limits and the
// typing rules, the time window, percent zoom, steps and the held step
// button, the full view, the mouse gestures on the chart and the panels.
#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>

#include <cmath>

#include "ChartTime.h"
#include "ViewRig.h"
#include "ViewerFixture.h"
#include "platform/DateTime.h"

namespace {

class ChartViewTest : public ViewRig {
protected:
    // Sends the key press straight to the field, without focus or the event loop, so event filters
    // on the field see it before the field does. The effect is complete on return.
    void Type(QSpinBox* field, QChar c) {
        QKeyEvent press(QEvent::KeyPress, c.unicode(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
    // Press and release are separate events, so that m_Held can run while the button is down. With
    // holdFirst set, m_Held must have been assigned: calling an empty std::function throws.
    void Click(QPushButton* b, bool holdFirst = false) {
        const QPoint at(2, 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, b->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(b, &press);
        if (holdFirst) m_Held();
        QMouseEvent release(QEvent::MouseButtonRelease, at, b->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(b, &release);
    }
    std::function<void()> m_Held;
};

// The flags stand in the order of m_Units: hour, minute, second, day, month, year. The tests copy
// them into an array by that order, so the two have to stay in step.
struct FormatCase {
    bool h, mi, s, d, mo, y;
    const char* format;
};

TEST_F(ChartViewTest, LabelFormatFollowsTheUnitBoxes) {
    // Time units are joined by colons and date units by dots. The space follows the time part
    // whenever there is one, even with no date after it, as in "SS "; a date alone gets none.
    // Lower-case mm stands for minutes, upper-case MM for months.
    const FormatCase cases[] = {
        {1, 1, 0, 1, 1, 0, "HH:mm DD.MM"}, {1, 1, 1, 1, 1, 1, "HH:mm:SS DD.MM.YY"},
        {1, 0, 1, 0, 0, 1, "HH:SS YY"},    {0, 0, 1, 0, 0, 0, "SS "},
        {0, 0, 0, 1, 0, 1, "DD.YY"},       {0, 0, 0, 0, 1, 1, "MM.YY"},
        {0, 1, 1, 1, 0, 0, "mm:SS DD"},    {0, 0, 0, 0, 0, 0, ""},
    };
    for (const FormatCase& c : cases) {
        const bool ticks[] = {c.h, c.mi, c.s, c.d, c.mo, c.y};
        for (int i = 0; i < 6; ++i) m_Units[i]->setChecked(ticks[i]);
        // Called once all six boxes are set, so the format is read from the finished combination.
        m_View->CheckBox_XAxisChange();
        EXPECT_EQ(m_View->BottomAxisFormat(), QString(c.format));
    }
}

TEST_F(ChartViewTest, MinutesWithoutHoursAreLabelledAsMinutes) {
    // Ticks indexes 1 and 2, the minutes and seconds, and clears the other four.
    for (int i = 0; i < 6; ++i) m_Units[i]->setChecked(i == 1 || i == 2);
    m_View->CheckBox_XAxisChange();
    // Around 12:34 on 1 March: the month would print as 03.
    const double t = ToAxisTime(platform::EncodeDateTime(2026, 3, 1, 12, 34, 0));
    SetView(t, t + 300, 0, 100);
    const QVector<double> ticks = m_Chart->xAxis->tickVector();
    const QVector<QString> labels = m_Chart->xAxis->tickVectorLabels();
    // Without any tick the loop below would pass having compared nothing.
    ASSERT_FALSE(ticks.isEmpty());
    for (int i = 0; i < ticks.size(); ++i)
        EXPECT_EQ(labels[i].toStdString(), platform::FormatDateTime("nn:ss ", FromAxisTime(ticks[i])));
}

TEST_F(ChartViewTest, ZoomedInTicksNeverRepeatALabel) {
    struct ZoomCase {
        bool h, mi, s, d, mo, y;
        double seconds;   // the shown span
    };
    // Most spans are short for the smallest ticked unit. With hours and minutes over 20 s, for
    // example, ticks a few seconds apart would print the same minute again and again, so the tick
    // step has to follow the ticked units and not only the span.
    const ZoomCase cases[] = {
        {1, 1, 0, 1, 1, 0, 3 * 60},         {1, 1, 0, 1, 1, 0, 20},         {1, 0, 0, 1, 1, 0, 2 * 3600},
        {0, 0, 0, 1, 1, 0, 2 * 86400},      {0, 0, 0, 0, 1, 1, 60 * 86400}, {0, 1, 1, 0, 0, 0, 5},
    };
    // Late in December, so that the 60-day span runs over the end of the year.
    const double t = ToAxisTime(platform::EncodeDateTime(2026, 12, 29, 19, 30, 10));
    for (const ZoomCase& c : cases) {
        const bool units[] = {c.h, c.mi, c.s, c.d, c.mo, c.y};
        for (int i = 0; i < 6; ++i) m_Units[i]->setChecked(units[i]);
        m_View->CheckBox_XAxisChange();
        SetView(t, t + c.seconds, 0, 100);
        const QVector<QString> labels = m_Chart->xAxis->tickVectorLabels();
        // Compares neighbours only; an axis with one label or none passes.
        for (int i = 1; i < labels.size(); ++i)
            EXPECT_NE(labels[i], labels[i - 1]) << m_View->BottomAxisFormat().toStdString() << " over " << c.seconds
                                                << " s";
    }
}

TEST_F(ChartViewTest, ValueLimitsWaitForTypingAndKeepRefusedLimits) {
    m_MinY->setValue(10);
    m_MaxY->setValue(50);
    EXPECT_EQ(Y(), QCPRange(10, 50));

    // "-" into an empty field: nothing until a digit follows.
    m_MinY->clear();
    Type(m_MinY, '-');
    EXPECT_EQ(m_MinY->cleanText(), QString("-"));
    m_MaxY->setValue(60);   // the other field's change sees the half-typed one
    EXPECT_EQ(Y(), QCPRange(10, 50));
    Type(m_MinY, '5');
    // The digit completes -5, and the 60 that had been waiting in the other field is applied
    // together with it.
    EXPECT_EQ(Y(), QCPRange(-5, 60));

    // A minimum above the present maximum is refused and the maximum stays.
    m_MinY->setValue(70);
    EXPECT_EQ(Y(), QCPRange(-5, 60));
    // A maximum below the minimum is refused; the minimum is still applied.
    const QSignalBlocker quiet(m_MaxY);
    m_MaxY->setValue(-20);
    m_MinY->setValue(0);
    EXPECT_EQ(Y(), QCPRange(0, 60));
}

TEST_F(ChartViewTest, NumericFieldsTakeDigitsAndBackspaceOnly) {
    struct KeyCase {
        QSpinBox* field;
        char key;
        bool kept;
    };
    // Digits and backspace pass in the time window field; the minus sign passes in the two value
    // limits but not in the time window, which cannot be negative.
    const KeyCase cases[] = {
        {m_TimeWindow, '7', true}, {m_TimeWindow, '\b', true}, {m_TimeWindow, '-', false},
        {m_ZoomIn, 'a', false},    {m_XStep, ' ', false},      {m_MinY, '-', true},
        {m_MaxY, '-', true},       {m_MaxY, '+', false},       {m_YStep, '.', false},
    };
    for (const KeyCase& c : cases) {
        // The handler takes the key by reference and refuses it by setting it to null, hence a
        // fresh variable for each case.
        QChar key(c.key);
        m_View->CSpinEdit_TimeWindowKeyPress(c.field, key);
        EXPECT_EQ(!key.isNull(), c.kept) << c.key;
    }
    // The filter sits on the fields: a refused character never reaches them.
    m_MinY->setValue(12);
    Type(m_MinY, '+');
    EXPECT_EQ(m_MinY->cleanText(), QString("12"));
}

TEST_F(ChartViewTest, TimeWindowMovesTheMinimumOnly) {
    SetView(100000, 200000, 0, 100);
    m_TimeWindow->setValue(3);
    // The field counts hours and the axis seconds: 3 h are 10800 s, so the minimum goes to 189200
    // while the maximum stays at 200000.
    EXPECT_EQ(X(), QCPRange(200000 - 3 * 3600, 200000));
}

TEST_F(ChartViewTest, PercentZoomAnimatesThenRaisesOneZoom) {
    SetView(0, 8 * 3600, 0, 100);
    // 125 percent takes a quarter of the span off each end. Of 8 h that is 2 h a side, leaving 2 h
    // to 6 h; the value axis goes from 0..100 to 25..75. The first frame is halfway there, at 1 h
    // a side.
    m_ZoomIn->setValue(125);
    m_View->LoosenXAaxisButtonClick();
    EXPECT_TRUE(m_View->ZoomAnimating());
    EXPECT_EQ(X(), QCPRange(3600, 7 * 3600));   // the first of the two frames
    WaitForZoom();
    EXPECT_EQ(X(), QCPRange(2 * 3600, 6 * 3600));
    EXPECT_EQ(Y(), QCPRange(25, 75));
    EXPECT_EQ(m_Zooms, 1);
    EXPECT_EQ(m_TimeWindow->value(), 4);
    EXPECT_EQ(X(), QCPRange(2 * 3600, 6 * 3600));   // the field's new value is not applied back
    EXPECT_EQ(m_MinY->value(), 25);

    // 75 percent adds a quarter of the span at each end: 1 h a side on the present 4 h, giving 1 h
    // to 7 h.
    m_ZoomOut->setValue(75);
    m_View->GrowXAxisButtonClick();
    WaitForZoom();
    EXPECT_EQ(X(), QCPRange(3600, 7 * 3600));   // 4 h widened by half
    EXPECT_EQ(m_Zooms, 2);

    // A range that would turn over is refused.
    m_ZoomIn->setValue(300);
    m_View->LoosenXAaxisButtonClick();
    WaitForZoom();
    EXPECT_EQ(X(), QCPRange(3600, 7 * 3600));
}

TEST_F(ChartViewTest, StepsMoveTheFarLimitFirst) {
    // The time step is in minutes, so 10 moves the axis by 600 s. The value step is in the axis's
    // own units.
    m_XStep->setValue(10);
    m_YStep->setValue(5);
    struct StepCase {
        QPushButton* button;
        QCPRange x, y;
    };
    const StepCase cases[] = {
        {m_Right, {600, 1600}, {0, 100}},
        {m_Left, {-600, 400}, {0, 100}},
        {m_Up, {0, 1000}, {5, 105}},
        {m_Down, {0, 1000}, {-5, 95}},
    };
    for (const StepCase& c : cases) {
        // Each case starts from the same view, so the steps do not add up.
        SetView(0, 1000, 0, 100);
        Click(c.button);
        EXPECT_EQ(X(), c.x);
        EXPECT_EQ(Y(), c.y);
    }
    // A step longer than the window still moves it whole.
    SetView(0, 100, 0, 100);
    // Moving the lower limit first would put it at 600, above the upper limit of 100. Starting
    // with the upper limit gives 0 to 700 on the way and then 600 to 700, so the range never turns
    // over.
    Click(m_Right);
    EXPECT_EQ(X(), QCPRange(600, 700));
}

TEST_F(ChartViewTest, HeldStepButtonStepsEveryTickAndOnceMoreOnRelease) {
    m_XStep->setValue(1);
    SetView(0, 1000, 0, 100);
    // Runs between press and release. The press itself moves nothing: three ticks of 60 s account
    // for the whole -180, and the release adds the fourth step to reach -240.
    m_Held = [this] {
        EXPECT_EQ(Tag(m_Left), 1);
        EXPECT_TRUE(m_SlideTimer->isActive());
        EXPECT_EQ(m_SlideTimer->interval(), 100);
        // The handler is called directly instead of waiting for the 100 ms timer. No event loop
        // runs meanwhile, so the real timer cannot add a step and the count is exact.
        for (int tick = 0; tick < 3; ++tick) m_View->SlideTimerTimer();
        EXPECT_EQ(X(), QCPRange(-180, 820));
    };
    Click(m_Left, true);
    EXPECT_EQ(X(), QCPRange(-240, 760));
    EXPECT_EQ(Tag(m_Left), 0);
    EXPECT_FALSE(m_SlideTimer->isActive());
    m_View->SlideTimerTimer();   // a late tick after the release does nothing
    EXPECT_EQ(X(), QCPRange(-240, 760));
}

TEST_F(ChartViewTest, FullViewSpansAllSamples) {
    CMeasurePoint* a = NewPoint("a");
    CMeasurePoint* b = NewPoint("b");
    Draw({a, b});
    const double t0 = ToAxisTime(At(0));
    m_Series[0]->addData({t0, t0 + 60}, {20, 30});
    m_Series[1]->addData({t0 + 30, t0 + 90}, {-4, 12});
    m_Series[2]->addData({t0 - 1e6}, {-1000});   // not a drawn point's series
    m_View->FullZoomToWndBitBtnClick();
    // The time axis runs from the first sample of one point to the last of the other, with no
    // margin. The values, which lie between -4 and 30, get 2 below and 5 above.
    EXPECT_EQ(X(), QCPRange(t0, t0 + 90));
    EXPECT_EQ(Y(), QCPRange(-6, 35));
}

// A cleared chart has nothing to span: the time axis goes where a fresh
// start puts it, a minute back and the time window ahead.
TEST_F(ChartViewTest, FullViewWithoutSamplesShowsTheFreshTimeAxis) {
    m_View->FullZoomToWndBitBtnClick();   // no drawn points: nothing
    EXPECT_EQ(X(), QCPRange(0, 1000));
    Draw({NewPoint("a")});
    m_TimeWindow->setValue(2);
    // The view reads the clock itself, so its start time is only known to lie between the readings
    // taken before and after the call.
    const double before = ToAxisTime(platform::Now());
    m_View->FullZoomToWndBitBtnClick();
    const double after = ToAxisTime(platform::Now());
    EXPECT_GE(X().lower, before - 60);
    EXPECT_LE(X().lower, after - 60);
    // One minute back plus 2 h ahead, 7260 s in all.
    EXPECT_DOUBLE_EQ(X().size(), 60 + 2 * 3600);
    EXPECT_EQ(Y(), QCPRange(99998, 100005));
}

TEST_F(ChartViewTest, RectangleZoomsOnceAndUnderAnHourShowsOne) {
    SetView(0, 36000, 0, 100);
    m_MinY->setValue(0);
    m_MaxY->setValue(100);
    const QPoint from(300, 150), to(320, 400);
    // Worked out before the drag, because pixelToCoord uses the present axis ranges and the zoom
    // changes them. Pixel rows grow downward, so the lower end of the rectangle gives the lower
    // value.
    const QCPRange x(m_Chart->xAxis->pixelToCoord(from.x()), m_Chart->xAxis->pixelToCoord(to.x()));
    const QCPRange y(m_Chart->yAxis->pixelToCoord(to.y()), m_Chart->yAxis->pixelToCoord(from.y()));
    ASSERT_LT(x.size(), 3600);
    Drag(from, to);
    WaitForZoom();
    EXPECT_EQ(m_Zooms, 1);
    EXPECT_EQ(m_Undos + m_Scrolls, 0);
    EXPECT_DOUBLE_EQ(X().lower, x.lower);
    EXPECT_DOUBLE_EQ(X().upper, x.upper);
    EXPECT_DOUBLE_EQ(Y().lower, y.lower);
    EXPECT_EQ(m_TimeWindow->value(), 1);
    // The field holds whole numbers, and the limit is cut toward zero, not rounded.
    EXPECT_EQ(m_MinY->value(), static_cast<int>(std::trunc(y.lower)));
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(X().lower, x.lower);   // the field's 1 h is not applied back

    // Toward the upper left: back to the view before the first zoom.
    Drag(QPoint(500, 300), QPoint(600, 400));
    WaitForZoom();
    Drag(QPoint(600, 400), QPoint(400, 200));
    WaitForZoom();
    EXPECT_EQ(m_Zooms, 2);
    EXPECT_EQ(m_Undos, 1);
    EXPECT_EQ(X(), QCPRange(0, 36000));
    EXPECT_EQ(Y(), QCPRange(0, 100));
    EXPECT_EQ(m_TimeWindow->value(), 10);
}

TEST_F(ChartViewTest, RightDragScrollsOnceAndTheWheelDoesNothing) {
    SetView(0, 1000, 0, 100);
    const QPoint from(400, 300), to(500, 250);
    // Measured before the drag, while the axes still have their old ranges. The picture follows
    // the pointer, so the axes move the opposite way: from a lower limit of 0 they end at -dx and
    // -dy.
    const double dx = m_Chart->xAxis->pixelToCoord(to.x()) - m_Chart->xAxis->pixelToCoord(from.x());
    const double dy = m_Chart->yAxis->pixelToCoord(to.y()) - m_Chart->yAxis->pixelToCoord(from.y());
    Drag(from, to, Qt::RightButton);
    EXPECT_EQ(m_Scrolls, 1);
    EXPECT_EQ(m_Zooms + m_Undos, 0);
    EXPECT_NEAR(X().lower, -dx, 1e-6);
    EXPECT_NEAR(Y().lower, -dy, 1e-6);
    EXPECT_EQ(m_MinY->value(), static_cast<int>(std::trunc(-dy)));
    EXPECT_EQ(m_TimeWindow->value(), 1);   // the window field is left as it was

    const QCPRange x = X(), y = Y();
    // One notch of an ordinary wheel, 120 eighths of a degree.
    QWheelEvent wheel(QPointF(400, 300), QPointF(m_Chart->mapToGlobal(QPoint(400, 300))), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_Chart, &wheel);
    // A left drag of the data (the component's own gesture) is not offered either.
    Drag(QPoint(400, 300), QPoint(405, 302));
    EXPECT_EQ(X(), x);
    EXPECT_EQ(Y(), y);
    // Still just the one scroll from the right drag: a left drag of 5 by 2 pixels does not count
    // as a rectangle either.
    EXPECT_EQ(m_Scrolls + m_Zooms + m_Undos, 1);
}

TEST_F(ChartViewTest, PanelTogglesKeepMenuButtonAndPanelTogether) {
    // The first argument is for the right panel, the second for the bottom one. The checks use
    // isHidden, since isVisible is also false for a shown widget whose window is not on screen.
    m_View->ShowPanels(false, true);
    EXPECT_TRUE(m_RightPanel->isHidden());
    EXPECT_FALSE(m_RightItem->isChecked());
    EXPECT_FALSE(m_RightButton->isChecked());
    EXPECT_FALSE(m_BottomPanel->isHidden());
    EXPECT_TRUE(m_BottomItem->isChecked());
    // Qt flips a checkable action before its handler runs; the toggle still flips once.
    m_RightItem->trigger();
    // The item is already checked here while the panel is still hidden. A handler that flipped the
    // item's own mark would leave the two apart.
    m_View->NaytaPiirtoAsetuksetIkkunaMainMenuClick();
    EXPECT_FALSE(m_RightPanel->isHidden());
    EXPECT_TRUE(m_RightItem->isChecked());
    EXPECT_TRUE(m_RightButton->isChecked());
    EXPECT_TRUE(m_View->RightPanelShown());
    m_View->NaytaYleisAsetuksetIkkunaMainMenuClick();
    EXPECT_TRUE(m_BottomPanel->isHidden());
    EXPECT_FALSE(m_View->BottomPanelShown());
}

using ChartViewWindow = ViewerTest;

// The button is the one that caused the event and held is what is down after it. A move therefore
// has no button but a held one, and a release the reverse.
void SendMouse(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(at), QPointF(to->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(to, &e);
}

TEST_F(ChartViewWindow, TheWindowOffersAndWiresTheControls) {
    auto w = MakeWindow();
    w->show();
    // Lets the layout settle, so that visibility and the chart's size are real before they are
    // used.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ToolBarShows(w->ToolBar1, w->SpeedButtonCursor));
    for (QPushButton* b : {w->ScrollUpBitBtn, w->ScrollDownBitBtn, w->ScrollLeftBitBtn, w->ScrollRightBitBtn,
                           w->LoosenXAaxisButton, w->GrowXAxisButton, w->FullZoomToWndBitBtn})
        EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();
    EXPECT_EQ(w->ScrollLeftBitBtn->toolTip(), QString::fromUtf8("Siirry kuvassa vasemmalle."));

    w->SpeedButtonCursor->click();
    EXPECT_TRUE(w->ValueCursor().CursorVisible());
    EXPECT_EQ(w->PageControl1->currentIndex(), 2);

    QCustomPlot* chart = w->Chart;
    chart->xAxis->setRange(0, 36000);
    chart->replot();
    QWheelEvent wheel(QPointF(200, 100), QPointF(chart->mapToGlobal(QPoint(200, 100))), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart, &wheel);
    EXPECT_EQ(chart->xAxis->range(), QCPRange(0, 36000));

    // A rectangle under an hour: the window's field shows 1.
    const QPoint from(chart->width() / 3, chart->height() / 4), to = from + QPoint(20, chart->height() / 4);
    SendMouse(chart, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    SendMouse(chart, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    SendMouse(chart, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    // The release only starts the zoom; the range is final once the animation has ended.
    EXPECT_TRUE(WaitUntil([&] { return !w->ChartView().ZoomAnimating(); }));
    EXPECT_LT(chart->xAxis->range().size(), 3600);
    EXPECT_EQ(w->CSpinEdit_TimeWindow->value(), 1);

    // A held step button runs the window's slide timer.
    SendMouse(w->ScrollRightBitBtn, QEvent::MouseButtonPress, QPoint(2, 2), Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(w->SlideTimer->isActive());
    SendMouse(w->ScrollRightBitBtn, QEvent::MouseButtonRelease, QPoint(2, 2), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(w->SlideTimer->isActive());
}

}  // namespace
