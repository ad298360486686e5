/*
 * Builds the chart controls with plain widgets and drives a TChartView and a TValueCursor through
 * real Qt events. The constructor makes the widgets first, then the two objects over one shared
 * set of links, then the signal connections, and draws last, because drawing already reaches the
 * cursor. Signals of the view are counted and handed straight back to it, so a test sees both the
 * event and its effect. The mouse helpers send events to the chart synchronously, so their
 * handlers have run when a helper returns. Only the zoom goes on afterwards and has its own wait.
 */
#include "ViewRig.h"

#include <QApplication>

#include <climits>

#include "testsupport/Waits.h"

namespace {

// A new QSpinBox holds 0, and setRange moves that into the range: 1 to 1000 starts at 1, 100 to
// 1000 starts at 100, and INT_MIN to INT_MAX stays at 0.
QSpinBox* Spin(QWidget* parent, int min, int max) {
    auto* s = new QSpinBox(parent);
    s->setRange(min, max);
    return s;
}

}  // namespace

// The widgets are children of m_Window, which belongs to the base class and so outlives the view
// and the cursor. Values and checks set here reach no handler, since the connections come later.
ViewRig::ViewRig() {
    for (QCheckBox*& box : m_Units) box = new QCheckBox(&m_Window);
    m_TimeWindow = Spin(&m_Window, 1, 1000);
    m_XStep = Spin(&m_Window, 1, 1000);
    m_XAuto = new QRadioButton(&m_Window);
    m_XMan = new QRadioButton(&m_Window);
    m_XMan->setChecked(true);
    auto* yBox = new QWidget(&m_Window);   // the value axis's pair excludes only each other
    m_MinY = Spin(&m_Window, INT_MIN, INT_MAX);
    m_MaxY = Spin(&m_Window, INT_MIN, INT_MAX);
    m_YStep = Spin(&m_Window, 1, 1000);
    m_YAuto = new QRadioButton(yBox);
    m_YMan = new QRadioButton(yBox);
    m_YMan->setChecked(true);
    m_ZoomIn = Spin(&m_Window, 100, 1000);
    m_ZoomOut = Spin(&m_Window, 0, 100);
    m_Left = new QPushButton(&m_Window);
    m_Up = new QPushButton(&m_Window);
    m_Right = new QPushButton(&m_Window);
    m_Down = new QPushButton(&m_Window);
    m_SlideTimer = new QTimer(&m_Window);
    m_RightItem = new QAction(&m_Window);
    m_RightItem->setCheckable(true);
    m_RightButton = new QToolButton(&m_Window);
    m_RightButton->setCheckable(true);
    m_RightPanel = new QWidget(&m_Window);
    m_BottomItem = new QAction(&m_Window);
    m_BottomItem->setCheckable(true);
    m_BottomButton = new QToolButton(&m_Window);
    m_BottomButton->setCheckable(true);
    m_BottomPanel = new QWidget(&m_Window);
    m_CursorButton = new QToolButton(&m_Window);
    m_CursorButton->setCheckable(true);
    m_Pages = new QTabWidget(&m_Window);
    // The tab widget takes ownership of each page, and the first page added becomes the current
    // one.
    for (const char* tab : {"Mittauspisteet", "Mittausarvot", "Kursoriarvot"}) m_Pages->addTab(new QWidget, tab);
    m_ValuePanel = new QLabel(&m_Window);
    m_TimePanel = new QLabel(&m_Window);

    const TTrendLinks links{m_Chart,      m_Series,        m_Points,          m_DeviceList,
                            m_Connection, m_OnlineManager, m_MaxPointsPerPen, m_StartDrawingButton};
    m_View = std::make_unique<TChartView>(
        links, *m_Trend,
        TChartViewControls{m_Units[0], m_Units[1], m_Units[2], m_Units[3], m_Units[4], m_Units[5], m_TimeWindow,
                           m_XStep, m_XAuto, m_MinY, m_MaxY, m_YStep, m_YAuto, m_YMan, m_ZoomIn, m_ZoomOut, m_Left,
                           m_Up, m_Right, m_Down, m_SlideTimer, m_RightItem, m_RightButton, m_RightPanel,
                           m_BottomItem, m_BottomButton, m_BottomPanel});
    m_Cursor = std::make_unique<TValueCursor>(
        links, *m_Trend, TValueCursorWidgets{m_CursorButton, m_Pages, m_CursorList, m_ValuePanel, m_TimePanel});
    // The count rises before the handler runs, so it includes an event whose handling is still
    // under way.
    QObject::connect(m_View.get(), &TChartView::zoomed, [this] { ++m_Zooms; m_View->ChartZoom(); });
    QObject::connect(m_View.get(), &TChartView::zoomUndone, [this] { ++m_Undos; m_View->ChartUndoZoom(); });
    QObject::connect(m_View.get(), &TChartView::scrolled, [this] { ++m_Scrolls; m_View->ChartScroll(); });
    QObject::connect(m_View.get(), &TChartView::seriesClicked,
                     [this](QCPAbstractPlottable* s, int i, QMouseEvent* e) { m_Cursor->ChartClickSeries(s, i, e); });
    QObject::connect(m_Chart, &QCustomPlot::mouseMove, [this](QMouseEvent* e) { m_Cursor->ChartMouseMove(e); });
    // Every replot calls through m_Cursor, so the cursor must exist before the first draw.
    QObject::connect(m_Chart, &QCustomPlot::afterReplot, [this] { m_Cursor->ChartAfterDraw(); });
    QObject::connect(m_SlideTimer, &QTimer::timeout, [this] { m_View->SlideTimerTimer(); });
    // The fields and buttons wired as the window wires them.
    TChartView* v = m_View.get();
    QObject::connect(m_MinY, &QSpinBox::valueChanged, [v] { v->CSpinEdit_MinYChange(); });
    // Both ends of the value axis share one handler, so a change of either is treated alike.
    QObject::connect(m_MaxY, &QSpinBox::valueChanged, [v] { v->CSpinEdit_MinYChange(); });
    QObject::connect(m_TimeWindow, &QSpinBox::valueChanged, [v] { v->CSpinEdit_TimeWindowChange(); });
    QObject::connect(m_Left, &QPushButton::clicked, [v] { v->ScrollLeftBitBtnClick(); });
    QObject::connect(m_Right, &QPushButton::clicked, [v] { v->ScrollRightBitBtnClick(); });
    QObject::connect(m_Up, &QPushButton::clicked, [v] { v->ScrollUpBitBtnClick(); });
    QObject::connect(m_Down, &QPushButton::clicked, [v] { v->ScrollDownBitBtnClick(); });
    // Each lambda copies its button pointer, so the handler learns which button was used. On a
    // mouse click Qt emits pressed, released and then clicked, so the step handler runs after the
    // mouse-up handler.
    for (QPushButton* b : {m_Left, m_Right, m_Up, m_Down}) {
        QObject::connect(b, &QPushButton::pressed, [v, b] { v->ScrollBitBtnMouseDown(b); });
        QObject::connect(b, &QPushButton::released, [v, b] { v->ScrollBitBtnMouseUp(b); });
    }
    QObject::connect(m_CursorButton, &QToolButton::clicked, [this] { m_Cursor->SpeedButtonCursorClick(); });

    m_Window.resize(1000, 600);
    m_Chart->setGeometry(0, 0, 1000, 600);
    m_Window.show();
    SetView(0, 1000, 0, 100);
}

// Runs before the base destructor, so both objects go while the chart and m_Trend still exist.
ViewRig::~ViewRig() {
    m_Cursor.reset();
    m_View.reset();
}

// Setting a range draws nothing by itself, so one replot shows both axes together. QCustomPlot
// ignores a range of zero width, so equal bounds leave that axis as it was.
void ViewRig::SetView(double xLower, double xUpper, double yLower, double yUpper) {
    m_Chart->xAxis->setRange(xLower, xUpper);
    m_Chart->yAxis->setRange(yLower, yUpper);
    m_Chart->replot();
}

namespace {

// The button is the one that changed and held is the state after the event: a press names its
// button in both, a move only in held, a release only in button. The event lives on the stack,
// which is fine because sendEvent returns after delivery.
void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

}  // namespace

void ViewRig::Press(QPoint at, Qt::MouseButton button) {
    SendMouse(m_Chart, QEvent::MouseButtonPress, at, button, button);
}

void ViewRig::Move(QPoint to, Qt::MouseButton held) { SendMouse(m_Chart, QEvent::MouseMove, to, Qt::NoButton, held); }

void ViewRig::Release(QPoint at, Qt::MouseButton button) {
    SendMouse(m_Chart, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
}

// The halfway move gives the handlers a drag in progress before the end point. From (0,0) to
// (100,50) the moves go to (50,25) and (100,50), and the release comes at (100,50).
void ViewRig::Drag(QPoint from, QPoint to, Qt::MouseButton button) {
    Press(from, button);
    Move((from + to) / 2, button);
    Move(to, button);
    Release(to, button);
}

void ViewRig::WaitForZoom() {
    testsupport::WaitUntil([this] { return !m_View->ZoomAnimating(); });
    // Runs events still queued when the animation reports its end, so their effects are in place
    // for the caller.
    QCoreApplication::processEvents();
}
