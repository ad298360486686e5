/*
 * Asks the user to pick one connection from a list and whether to use it as the default from then
 * on. The dialog only collects the answer: the caller fills the list beforehand and reads the
 * current row and the check box after the dialog has closed.
 */
#include "OnlineConnectionSelector.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TFormOnlineConnectionSelector::TFormOnlineConnectionSelector(QWidget* owner) : QDialog(owner) {
    setObjectName("FormOnlineConnectionSelector");
    setWindowTitle(QString::fromUtf8("Valitse yhteys"));
    // A dialog border without the title bar's buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(360, 240);

    ListBoxConnections = new QListWidget(this);
    ListBoxConnections->setObjectName("ListBoxConnections");
    IgnoreDllSelectorCheckBox =
        new QCheckBox(QString::fromUtf8("Käytä valittua yhteysmuotoa oletuksena "), this);
    IgnoreDllSelectorCheckBox->setObjectName("IgnoreDllSelectorCheckBox");
    ButtonOK = new QPushButton(QString::fromUtf8("OK"), this);
    ButtonOK->setObjectName("ButtonOK");
    // Enter works as OK; Escape still rejects the dialog, although the title bar has no close
    // button.
    ButtonOK->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListBoxConnections);
    layout->addWidget(IgnoreDllSelectorCheckBox);
    layout->addWidget(ButtonOK, 0, Qt::AlignHCenter);

    connect(ButtonOK, &QPushButton::clicked, this, &TFormOnlineConnectionSelector::ButtonOKClick);
    connect(ListBoxConnections, &QListWidget::itemDoubleClicked, this,
            &TFormOnlineConnectionSelector::ListBoxConnectionsDblClick);
}

// Accepts even with no row chosen, so the caller has to check the row.
void TFormOnlineConnectionSelector::ButtonOKClick() { accept(); }

void TFormOnlineConnectionSelector::ListBoxConnectionsDblClick(QListWidgetItem*) { accept(); }
