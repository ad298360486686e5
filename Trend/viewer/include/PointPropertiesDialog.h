#pragma once
// "Mittauspisteen ominaisuudet": one measurement point's pen, offset, name
// and unit. OK writes them into the point and marks what changed in its
// change flags, so that the drawing-settings file stores it.
#include <QDialog>

#include "TrendLinks.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TColorPanel;
class TPointLists;
class TTrendSeries;

class TFormMeasPointProperties : public QDialog {
    Q_OBJECT
public:
    // point is not owned; null shows the layout's defaults and OK changes nothing.
    TFormMeasPointProperties(QWidget* owner, CMeasurePoint* point);

    void FormCreate();
    void Button_ColorClick();
    void Button2Click();

    QGroupBox* GroupBox1 = nullptr;
    QSpinBox* CSpinEdit_PenWidth = nullptr;
    TColorPanel* Panel_Color = nullptr;
    QPushButton* Button_Color = nullptr;
    QComboBox* ComboBoxPenStyle = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLineEdit* Edit_DrawingFactor = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QLineEdit* EditBoxMeasPointName = nullptr;
    QLineEdit* EditBoxUnit = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button1 = nullptr;

private:
    void BuildLayout();

    CMeasurePoint* m_MeasPoint;
};

// "Ominaisuudet" of the point lists (also a double click in the polling
// list): the dialog for the point the lists offer; after OK the lists show
// the new texts and a polled point's drawn values take a changed colour.
// Nothing while the polling worker polls.
void EditPointProperties(QWidget* owner, const TTrendLinks& links, TPointLists& lists, TTrendSeries& trend);
