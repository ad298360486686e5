// The chart view and the value cursor: the parts are built with the window
// and its handlers forward to them; the chart's back colour and time range.
#include "Main.h"

#include <QAction>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "ChartTime.h"
#include "ChartView.h"
#include "TrendSeries.h"
#include "ValueCursor.h"
#include "qcustomplot.h"

// Creates the chart view and the value cursor and connects the chart, the buttons and the slide
// timer to the window's handlers. Those handlers pass each event on: axis, zoom and scroll events
// go to the chart view, mouse movement, series clicks and redraws to the value cursor.
// BuildTrendParts has to run first, since both parts take m_Trend. LoadSettings calls several of
// the same handlers directly, so it must wait until this method is done.
void TMainTrendiForm::BuildViewParts() {
    const TTrendLinks links{Chart,        m_Series,        m_Points,          m_DeviceList,
                            m_Connection, m_OnlineManager, m_MaxPointsPerPen, StartDrawingButton};
    // Created before the chart view, which takes the pointer. The window is its parent and deletes
    // it.
    SlideTimer = new QTimer(this);
    SlideTimer->setObjectName("SlideTimer");
    m_ChartView = std::make_unique<TChartView>(
        links, *m_Trend,
        TChartViewControls{CheckBox_Hour, CheckBox_Min, CheckBox_Sec, CheckBox_Day, CheckBox_Month, CheckBox_Year,
                           CSpinEdit_TimeWindow, CSpinEdit_XStep, RadioButton_XAuto, CSpinEdit_MinY, CSpinEdit_MaxY,
                           CSpinEdit_YStep, RadioButton_YAuto, RadioButton_YMan, CSpinEdit_ZoomIn, CSpinEdit_ZoomOut,
                           ScrollLeftBitBtn, ScrollUpBitBtn, ScrollRightBitBtn, ScrollDownBitBtn, SlideTimer,
                           NaytaPiirtoAsetuksetIkkunaMainMenu, SpeedButtonShowRightPanel, Panel4,
                           NaytaYleisAsetuksetIkkunaMainMenu, SpeedButtonShowBottomPanel, Panel3});
    m_ValueCursor = std::make_unique<TValueCursor>(
        links, *m_Trend,
        TValueCursorWidgets{SpeedButtonCursor, PageControl1, ListViewCursorValues, StatusPanels[0], StatusPanels[1]});

    // Both X mode buttons lead to one handler. clicked comes from a click and not from setChecked,
    // so setting a button in code does not run it.
    connect(RadioButton_XAuto, &QRadioButton::clicked, this, &TMainTrendiForm::RadioButton_XAutoClick);
    connect(RadioButton_XMan, &QRadioButton::clicked, this, &TMainTrendiForm::RadioButton_XAutoClick);
    // Unlike clicked, valueChanged is also emitted when code changes the value, so LoadSettings
    // triggers this one.
    connect(CSpinEdit_TimeWindow, &QSpinBox::valueChanged, this, &TMainTrendiForm::CSpinEdit_TimeWindowChange);
    connect(LoosenXAaxisButton, &QPushButton::clicked, this, &TMainTrendiForm::LoosenXAaxisButtonClick);
    connect(GrowXAxisButton, &QPushButton::clicked, this, &TMainTrendiForm::GrowXAxisButtonClick);
    connect(ScrollLeftBitBtn, &QPushButton::clicked, this, &TMainTrendiForm::ScrollLeftBitBtnClick);
    connect(ScrollRightBitBtn, &QPushButton::clicked, this, &TMainTrendiForm::ScrollRightBitBtnClick);
    connect(ScrollUpBitBtn, &QPushButton::clicked, this, &TMainTrendiForm::ScrollUpBitBtnClick);
    connect(ScrollDownBitBtn, &QPushButton::clicked, this, &TMainTrendiForm::ScrollDownBitBtnClick);
    // The scroll buttons report pressed and released besides clicked. Qt emits them for a plain
    // click in the order pressed, released, clicked, so ScrollBitBtnMouseUp has already run when
    // the button's own click handler is called.
    for (QPushButton* b : {ScrollLeftBitBtn, ScrollRightBitBtn, ScrollUpBitBtn, ScrollDownBitBtn}) {
        connect(b, &QPushButton::pressed, this, &TMainTrendiForm::ScrollBitBtnMouseDown);
        connect(b, &QPushButton::released, this, &TMainTrendiForm::ScrollBitBtnMouseUp);
    }
    connect(SlideTimer, &QTimer::timeout, this, &TMainTrendiForm::SlideTimerTimer);
    connect(FullZoomToWndBitBtn, &QPushButton::clicked, this, &TMainTrendiForm::FullZoomToWndBitBtnClick);
    // The view's own signals take a round trip through the window: zooming and scrolling come back
    // to the chart view, while a click on a series is handed to the value cursor.
    connect(m_ChartView.get(), &TChartView::zoomed, this, &TMainTrendiForm::ChartZoom);
    connect(m_ChartView.get(), &TChartView::zoomUndone, this, &TMainTrendiForm::ChartUndoZoom);
    connect(m_ChartView.get(), &TChartView::scrolled, this, &TMainTrendiForm::ChartScroll);
    connect(m_ChartView.get(), &TChartView::seriesClicked, this, &TMainTrendiForm::ChartClickSeries);
    connect(Chart, &QCustomPlot::mouseMove, this, &TMainTrendiForm::ChartMouseMove);
    // Emitted after every replot of the chart, whatever caused it, so ChartAfterDraw runs often
    // and should stay quick.
    connect(Chart, &QCustomPlot::afterReplot, this, &TMainTrendiForm::ChartAfterDraw);
    connect(SpeedButtonCursor, &QToolButton::clicked, this, &TMainTrendiForm::SpeedButtonCursorClick);
}

QString TMainTrendiForm::BottomAxisFormat() const { return m_ChartView->BottomAxisFormat(); }

// One handler for the six time format boxes; LoadSettings calls it once after setting them all.
void TMainTrendiForm::CheckBox_XAxisChange() { m_ChartView->CheckBox_XAxisChange(); }
void TMainTrendiForm::CSpinEdit_MinYChange() { m_ChartView->CSpinEdit_MinYChange(); }
void TMainTrendiForm::RadioButton_YAutoClick() { m_ChartView->RadioButton_YAutoClick(); }
void TMainTrendiForm::RadioButton_XAutoClick() { m_ChartView->RadioButton_XAutoClick(); }
void TMainTrendiForm::CSpinEdit_TimeWindowChange() { m_ChartView->CSpinEdit_TimeWindowChange(); }
void TMainTrendiForm::LoosenXAaxisButtonClick() { m_ChartView->LoosenXAaxisButtonClick(); }
void TMainTrendiForm::GrowXAxisButtonClick() { m_ChartView->GrowXAxisButtonClick(); }
void TMainTrendiForm::ScrollLeftBitBtnClick() { m_ChartView->ScrollLeftBitBtnClick(); }
void TMainTrendiForm::ScrollRightBitBtnClick() { m_ChartView->ScrollRightBitBtnClick(); }
void TMainTrendiForm::ScrollUpBitBtnClick() { m_ChartView->ScrollUpBitBtnClick(); }
void TMainTrendiForm::ScrollDownBitBtnClick() { m_ChartView->ScrollDownBitBtnClick(); }
// sender() names the pressed button only while a signal is being delivered; called directly, this
// would pass null. That is how one slot serves four buttons.
void TMainTrendiForm::ScrollBitBtnMouseDown() { m_ChartView->ScrollBitBtnMouseDown(sender()); }
void TMainTrendiForm::ScrollBitBtnMouseUp() { m_ChartView->ScrollBitBtnMouseUp(sender()); }
void TMainTrendiForm::SlideTimerTimer() { m_ChartView->SlideTimerTimer(); }
// Also handed to the log viewing as a callback, so it is not only the button that gets here.
void TMainTrendiForm::FullZoomToWndBitBtnClick() { m_ChartView->FullZoomToWndBitBtnClick(); }
void TMainTrendiForm::ChartZoom() { m_ChartView->ChartZoom(); }
void TMainTrendiForm::ChartUndoZoom() { m_ChartView->ChartUndoZoom(); }
void TMainTrendiForm::ChartScroll() { m_ChartView->ChartScroll(); }
void TMainTrendiForm::NaytaPiirtoAsetuksetIkkunaMainMenuClick() { m_ChartView->NaytaPiirtoAsetuksetIkkunaMainMenuClick(); }
void TMainTrendiForm::NaytaYleisAsetuksetIkkunaMainMenuClick() { m_ChartView->NaytaYleisAsetuksetIkkunaMainMenuClick(); }
void TMainTrendiForm::ChartMouseMove(QMouseEvent* event) { m_ValueCursor->ChartMouseMove(event); }
void TMainTrendiForm::ChartClickSeries(QCPAbstractPlottable* series, int dataIndex, QMouseEvent* event) {
    m_ValueCursor->ChartClickSeries(series, dataIndex, event);
}
void TMainTrendiForm::ChartAfterDraw() { m_ValueCursor->ChartAfterDraw(); }
void TMainTrendiForm::SpeedButtonCursorClick() { m_ValueCursor->SpeedButtonCursorClick(); }

// Colours the plotting area and both value lists alike. The number itself is kept in
// m_ChartBackColor, which SaveSettings writes out.
void TMainTrendiForm::SetChartBackColor(int color) {
    m_ChartBackColor = color;
    const QColor c = FromTColor(color);
    // The back wall is the plotting area; the axes and their labels stay on
    // the chart's own light background where they can be read.
    Chart->axisRect()->setBackground(QBrush(c));
    // The palette is copied, changed in its Base role, which item views use as their background,
    // and set back; the list's other colours stay as they were.
    for (QTreeWidget* list : {ListViewPollingPoints, ListViewCursorValues}) {
        QPalette p = list->palette();
        p.setColor(QPalette::Base, c);
        list->setPalette(p);
    }
    // A queued replot is carried out once control returns to the event loop, and several requests
    // before that are merged into one. This keeps the call cheap while LoadSettings is still
    // changing other things.
    Chart->replot(QCustomPlot::rpQueuedReplot);
}

