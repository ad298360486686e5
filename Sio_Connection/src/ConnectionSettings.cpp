/*
 * Builds the modal dialog that asks for the COM port: one spin box above an OK and a cancel
 * button. It stores nothing itself; the caller presets the spin box, runs exec() and takes the
 * value over only when the dialog was accepted.
 */
#include "ConnectionSettings.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TFormConnectionSettings::TFormConnectionSettings(QWidget* parent) : QDialog(parent) {
    setObjectName("FormConnectionSettings");
    setWindowTitle(QString::fromUtf8("Yhteysasetukset"));

    LabelComPort = new QLabel(QString::fromUtf8("Com-portti:"), this);
    LabelComPort->setObjectName("LabelComPort");
    CSpinEditComPort = new QSpinBox(this);
    CSpinEditComPort->setObjectName("CSpinEditComPort");
    // The spin box clamps to this range: a preset of 0, the port not chosen yet, shows as 1, so
    // accepting never gives back 0.
    CSpinEditComPort->setRange(1, 1000);
    CSpinEditComPort->setValue(1);
    LabelComPort->setBuddy(CSpinEditComPort);

    auto* buttons = new QDialogButtonBox(this);
    ButtonOK = buttons->addButton(QString::fromUtf8("OK"), QDialogButtonBox::AcceptRole);
    ButtonOK->setObjectName("ButtonOK");
    ButtonOK->setDefault(true);
    ButtonCancel = buttons->addButton(QString::fromUtf8("Peruuta"), QDialogButtonBox::RejectRole);
    ButtonCancel->setObjectName("ButtonCancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(LabelComPort, CSpinEditComPort);
    // Installed on the dialog, which thereby owns the nested form layout too; neither needs a
    // delete.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addWidget(buttons);
    // A fixed border at the designed size, larger only where the font needs
    // more room for the texts.
    setFixedSize(QSize(285, 98).expandedTo(minimumSizeHint()));
}
