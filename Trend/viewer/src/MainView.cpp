// The view handlers that loading the settings runs: the time-axis label
// format, the value axis's automatic or fixed limits, and the two panels.
#include "Main.h"

#include <QAction>
#include <QCheckBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>

#include "ChartTime.h"
#include "TrendSeries.h"
#include "qcustomplot.h"

void TMainTrendiForm::CheckBox_XAxisChange() {
    QString f;
    const bool h = CheckBox_Hour->isChecked(), mi = CheckBox_Min->isChecked(), s = CheckBox_Sec->isChecked();
    const bool d = CheckBox_Day->isChecked(), mo = CheckBox_Month->isChecked(), y = CheckBox_Year->isChecked();
    if (h) f += "HH";
    if (mi) f += QString(h ? ":" : "") + "mm";
    if (s) f += QString(h || mi ? ":" : "") + "SS";
    if (!f.isEmpty()) f += " ";
    if (d) f += "DD";
    if (mo) f += QString(d ? "." : "") + "MM";
    if (y) f += QString(d || mo ? "." : "") + "YY";
    m_BottomAxisFormat = f;
    if (auto t = Chart->xAxis->ticker().dynamicCast<TDateTimeTicker>()) t->SetFormat(f);
    Chart->replot(QCustomPlot::rpQueuedReplot);
}

void TMainTrendiForm::CSpinEdit_MinYChange() {
    const QString minText = CSpinEdit_MinY->cleanText(), maxText = CSpinEdit_MaxY->cleanText();
    if (minText.isEmpty() || minText == "-" || maxText.isEmpty() || maxText == "-") return;
    // The axis refuses a minimum above its maximum and a maximum below its
    // minimum; a refused limit stays as it was.
    QCPRange r = Chart->yAxis->range();
    const double newMin = CSpinEdit_MinY->value();
    if (newMin <= r.upper) r.lower = newMin;
    const double newMax = CSpinEdit_MaxY->value();
    if (newMax >= r.lower) r.upper = newMax;
    Chart->yAxis->setRange(r);
    Chart->replot(QCustomPlot::rpQueuedReplot);
}

void TMainTrendiForm::RadioButton_YAutoClick() {
    m_LeftAxisAutomatic = RadioButton_YAuto->isChecked();
    CSpinEdit_MinY->setEnabled(!m_LeftAxisAutomatic);
    CSpinEdit_MaxY->setEnabled(!m_LeftAxisAutomatic);
    m_Trend->SetValueAxisAutomatic(m_LeftAxisAutomatic);
    if (!m_LeftAxisAutomatic) CSpinEdit_MinYChange();
}

void TMainTrendiForm::NaytaPiirtoAsetuksetIkkunaMainMenuClick() {
    TogglePanel(m_RightPanelShown, NaytaPiirtoAsetuksetIkkunaMainMenu, SpeedButtonShowRightPanel, Panel4);
}

void TMainTrendiForm::NaytaYleisAsetuksetIkkunaMainMenuClick() {
    TogglePanel(m_BottomPanelShown, NaytaYleisAsetuksetIkkunaMainMenu, SpeedButtonShowBottomPanel, Panel3);
}

void TMainTrendiForm::TogglePanel(bool& shown, QAction* menuItem, QToolButton* button, QWidget* panel) {
    // Qt has already flipped the checkable action or button that sent the
    // click, so the state before the toggle is kept apart.
    shown = !shown;
    menuItem->setChecked(shown);
    button->setChecked(shown);
    panel->setVisible(shown);
}

void TMainTrendiForm::SetChartBackColor(int color) {
    m_ChartBackColor = color;
    const QColor c = FromTColor(color);
    // The back wall is the plotting area; the axes and their labels stay on
    // the chart's own light background where they can be read.
    Chart->axisRect()->setBackground(QBrush(c));
    for (QTreeWidget* list : {ListViewPollingPoints, ListViewCursorValues}) {
        QPalette p = list->palette();
        p.setColor(QPalette::Base, c);
        list->setPalette(p);
    }
    Chart->replot(QCustomPlot::rpQueuedReplot);
}

void TMainTrendiForm::SetBottomAxisRange(double minDays, double maxDays) {
    Chart->xAxis->setRange(ToAxisTime(minDays), ToAxisTime(maxDays));
    Chart->replot(QCustomPlot::rpQueuedReplot);
}
