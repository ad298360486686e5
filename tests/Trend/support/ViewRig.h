#pragma once
// The chart view and the value cursor on the rig's chart, with the bottom
// panel's fields, step buttons and timer, the panels and the cursor's tab,
// list and status panels as the main window makes them. The chart is shown
// off-screen at a known size, so pixels map to known axis values.
#include <QMouseEvent>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

#include "ChartView.h"
#include "TrendRig.h"
#include "ValueCursor.h"

class ViewRig : public TrendRig {
protected:
    ViewRig();
    ~ViewRig() override;

    // Real mouse events on the chart at chart pixels.
    void Press(QPoint at, Qt::MouseButton button = Qt::LeftButton);
    void Move(QPoint to, Qt::MouseButton held = Qt::LeftButton);
    void Release(QPoint at, Qt::MouseButton button = Qt::LeftButton);
    void Drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton);
    // Waits for the zoom animation's second frame.
    void WaitForZoom();
    // Both axes at once, drawn.
    void SetView(double xLower, double xUpper, double yLower, double yUpper);
    QCPRange X() const { return m_Chart->xAxis->range(); }
    QCPRange Y() const { return m_Chart->yAxis->range(); }

    QCheckBox* m_Units[6];
    QSpinBox* m_TimeWindow;
    QSpinBox* m_XStep;
    QRadioButton* m_XAuto;
    QRadioButton* m_XMan;
    QSpinBox* m_MinY;
    QSpinBox* m_MaxY;
    QSpinBox* m_YStep;
    QRadioButton* m_YAuto;
    QRadioButton* m_YMan;
    QSpinBox* m_ZoomIn;
    QSpinBox* m_ZoomOut;
    QPushButton* m_Left;
    QPushButton* m_Up;
    QPushButton* m_Right;
    QPushButton* m_Down;
    QTimer* m_SlideTimer;
    QAction* m_RightItem;
    QToolButton* m_RightButton;
    QWidget* m_RightPanel;
    QAction* m_BottomItem;
    QToolButton* m_BottomButton;
    QWidget* m_BottomPanel;
    QToolButton* m_CursorButton;
    QTabWidget* m_Pages;
    QLabel* m_ValuePanel;
    QLabel* m_TimePanel;

    std::unique_ptr<TChartView> m_View;
    std::unique_ptr<TValueCursor> m_Cursor;
    // The chart's events as the window counts them.
    int m_Zooms = 0, m_Undos = 0, m_Scrolls = 0;
};
