#pragma once
// The COM-port dialog of the RS-232 connection.
#include <QDialog>

class QLabel;
class QPushButton;
class QSpinBox;

class TFormConnectionSettings : public QDialog {
public:
    explicit TFormConnectionSettings(QWidget* parent = nullptr);

    QLabel* LabelComPort;
    QSpinBox* CSpinEditComPort;   // 1 to 1000; values outside are clamped
    QPushButton* ButtonOK;        // accepts
    QPushButton* ButtonCancel;    // rejects
};
