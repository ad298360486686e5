// The value cursor: its line at a fixed pixel on a layer of its own, the
// value list under it (offset removed, digital texts, points that joined
// later, seconds without a sample), the click hint with the drawn value and
// the one-hint-per-click filter, and the pointer read-out.
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>

#include "ChartTime.h"
#include "ViewRig.h"
#include "platform/DateTime.h"

namespace {

class DigitalPoint : public CMeasurePoint {
public:
    bool IsDigital() const override { return true; }
};

class ValueCursorTest : public ViewRig {
protected:
    ValueCursorTest() {
        a = Analogue("a", "°C", 10);
        b = Digital("b", 5);
        c = Digital("c", 0);
        e = Analogue("e", "", 0);
        d = Analogue("d", "bar", 0);
        // a, b, c and e from the start; d joins at the third sample.
        Draw({a, b, c, e});
        Cycle({Sample(20, 0), Sample(0, 0), Sample(0, 0), Sample(1, 0)});
        Cycle({Sample(21.46, 5), Sample(10, 5), Sample(10, 5), Sample(3.14159, 5)});
        d->SetCursorIndexOffset(m_Trend->SampleCounter());
        Draw({a, b, c, e, d});
        Cycle({Sample(23, 10), Sample(0, 10), Sample(0, 10), Sample(2, 10), Sample(1.24, 10)});
        Cycle({Sample(24, 15), Sample(0, 15), Sample(0, 15), Sample(2, 15), Sample(1.5, 15)});
        m_Lists->FillCursorValueList();
        m_Chart->yAxis->setRange(-5, 40);
    }

    CMeasurePoint* Analogue(const char* name, const char* unit, double offset) {
        CMeasurePoint* p = NewPoint(name, 0, offset);
        p->SetUnit(unit);
        return p;
    }
    CMeasurePoint* Digital(const char* name, double offset) {
        m_Digital.push_back(std::make_unique<DigitalPoint>());
        CMeasurePoint* p = m_Digital.back().get();
        p->SetName(name);
        p->SetOnHint("auki");
        p->SetOffHint("kiinni");
        p->GetDrawingSettings()->shiftFactor = offset;
        return p;
    }
    static TMeasData Sample(double value, double seconds) { return TMeasData{value, At(seconds), false}; }

    // Moves the view so that the cursor's pixel shows this many seconds after the first sample.
    void CursorAt(double seconds) {
        const double t = ToAxisTime(At(seconds));
        SetView(t - 100, t + 100, -5, 40);
        const double shift = t - m_Chart->xAxis->pixelToCoord(CURSOR_LINE_X);
        SetView(t - 100 + shift, t + 100 + shift, -5, 40);
    }
    std::vector<std::string> Column() const {
        std::vector<std::string> out;
        for (int i = 0; i < m_CursorList->topLevelItemCount(); ++i)
            out.push_back(m_CursorList->topLevelItem(i)->text(1).toStdString());
        return out;
    }
    bool GreyAt(int x, int y) {
        // A 2-pixel pen covers the pixel and one beside it.
        const QImage img = m_Chart->grab().toImage();
        const QColor grey(128, 128, 128);
        return img.pixelColor(x, y) == grey && (img.pixelColor(x - 1, y) == grey || img.pixelColor(x + 1, y) == grey);
    }
    void ShowCursor(bool shown) {
        m_CursorButton->setChecked(!shown);
        m_CursorButton->click();
    }
    QPoint PixelOf(int series, int index) const {
        const auto it = m_Series[series]->data()->constBegin() + index;
        return QPoint(qRound(m_Chart->xAxis->coordToPixel(it->key)), qRound(m_Chart->yAxis->coordToPixel(it->value)));
    }
    void HintEventAt(QWidget* w) {
        QHelpEvent e(QEvent::ToolTip, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(w, &e);
    }

    std::vector<std::unique_ptr<DigitalPoint>> m_Digital;
    CMeasurePoint *a, *b, *c, *d, *e;
};

TEST_F(ValueCursorTest, LineStaysAtItsPixelOnItsOwnLayer) {
    CursorAt(7.2);
    ShowCursor(true);
    EXPECT_TRUE(m_Cursor->CursorVisible());
    EXPECT_EQ(m_Pages->currentIndex(), 2);
    EXPECT_TRUE(GreyAt(CURSOR_LINE_X, 300));
    EXPECT_FALSE(GreyAt(CURSOR_LINE_X + 10, 300));

    m_Chart->setGeometry(0, 0, 700, 600);
    m_Chart->replot();
    EXPECT_TRUE(GreyAt(CURSOR_LINE_X, 300));
    EXPECT_TRUE(GreyAt(CURSOR_LINE_X, 12));
    EXPECT_FALSE(GreyAt(CURSOR_LINE_X, 600 - 25));

    // Hiding and showing redraw the cursor's layer, not the series.
    int fullReplots = 0;
    QObject::connect(m_Chart, &QCustomPlot::beforeReplot, [&] { ++fullReplots; });
    ShowCursor(false);
    EXPECT_EQ(m_Pages->currentIndex(), 0);
    EXPECT_FALSE(GreyAt(CURSOR_LINE_X, 300));
    ShowCursor(true);
    EXPECT_TRUE(GreyAt(CURSOR_LINE_X, 300));
    EXPECT_EQ(fullReplots, 0);
    EXPECT_EQ(m_Chart->layer(CURSOR_LAYER)->mode(), QCPLayer::lmBuffered);
}

TEST_F(ValueCursorTest, ListShowsTheSampleUnderTheLine) {
    CursorAt(7.2);   // nearer the second sample
    ShowCursor(true);
    // Offset removed; a digital point with an offset is never on; d joined later.
    EXPECT_EQ(Column(), (std::vector<std::string>{"21.5 °C", "kiinni", "auki", "3.1", "-"}));

    // Every redraw rewrites the list.
    CursorAt(12.2);
    EXPECT_EQ(Column(), (std::vector<std::string>{"23.0 °C", "kiinni", "kiinni", "2.0", "1.2 bar"}));

    // A second without a sample leaves the list as it was.
    CursorAt(100);
    EXPECT_EQ(Column()[4], "1.2 bar");

    // Hidden, the list is left alone.
    ShowCursor(false);
    CursorAt(7.2);
    EXPECT_EQ(Column()[4], "1.2 bar");
}

TEST_F(ValueCursorTest, ClickShowsOneHintWithTheDrawnValue) {
    CursorAt(7.2);
    m_CursorButton->setToolTip("Näytä arvokursori");
    QToolTip::hideText();
    HintEventAt(m_CursorButton);   // hints are off before any click
    EXPECT_NE(QToolTip::text(), QString("Näytä arvokursori"));

    const QPoint at = PixelOf(0, 1);
    Press(at);
    Release(at);
    EXPECT_EQ(QToolTip::text(), QString("a: 31.46 °C"));
    EXPECT_TRUE(m_Cursor->HintsOn());

    // Every other hint is refused until the next click.
    HintEventAt(m_CursorButton);
    EXPECT_EQ(QToolTip::text(), QString("a: 31.46 °C"));
    HintEventAt(m_Chart);
    EXPECT_EQ(QToolTip::text(), QString("a: 31.46 °C"));
    EXPECT_EQ(m_Zooms, 0);   // a click is not a zoom

    const QPoint digital = PixelOf(1, 1);   // drawn 15: its offset keeps it off
    Press(digital);
    Release(digital);
    EXPECT_EQ(QToolTip::text(), QString("b: kiinni"));
    QToolTip::hideText();
}

TEST_F(ValueCursorTest, PointerShowsValueAndTime) {
    CursorAt(7.2);
    const QPoint at(300, 200);
    Move(at, Qt::NoButton);
    const double y = m_Chart->yAxis->pixelToCoord(at.y());
    const double x = m_Chart->xAxis->pixelToCoord(at.x());
    EXPECT_EQ(m_ValuePanel->text(), QString::asprintf("Arvo: %4.1f", y));
    EXPECT_EQ(m_TimePanel->text(), "Aika: " + QString::fromStdString(platform::DateTimeToStr(FromAxisTime(x))));
}

}  // namespace
