#include "ConnectionSettings.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

TFormConnectionSettings::TFormConnectionSettings(QWidget* parent) : QDialog(parent) {
    setObjectName("FormConnectionSettings");
    setWindowTitle(QString::fromUtf8("Yhteysasetukset"));
    setFixedSize(285, 98);

    LabelComPort = new QLabel(QString::fromUtf8("Com-portti:"), this);
    LabelComPort->setObjectName("LabelComPort");
    LabelComPort->setGeometry(16, 20, 70, 16);

    CSpinEditComPort = new QSpinBox(this);
    CSpinEditComPort->setObjectName("CSpinEditComPort");
    CSpinEditComPort->setRange(1, 1000);
    CSpinEditComPort->setValue(1);
    CSpinEditComPort->setGeometry(96, 16, 81, 24);
    LabelComPort->setBuddy(CSpinEditComPort);

    ButtonOK = new QPushButton(QString::fromUtf8("OK"), this);
    ButtonOK->setObjectName("ButtonOK");
    ButtonOK->setGeometry(104, 60, 75, 25);
    ButtonOK->setDefault(true);
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);

    ButtonCancel = new QPushButton(QString::fromUtf8("Peruuta"), this);
    ButtonCancel->setObjectName("ButtonCancel");
    ButtonCancel->setGeometry(192, 60, 75, 25);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}
