/*
 * Shows a small frameless box with a text and a progress bar while the caller works in the same
 * thread. The caller opens it with ShowCentred, feeds it percentages from 0 to 100 and hides it
 * through Button_OKClick.
 */
#include "MessageForm.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/FormHelpers.h"

using platform::Named;
using platform::U;

TForm_Message::TForm_Message(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName("Form_Message");
    setModal(false);
    setFixedSize(349, 62);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(4);
    Label_Info = Named(new QLabel(U("Luetaan lokitiedostoa..."), this), "Label_Info");
    layout->addWidget(Label_Info);
    ProgressBar1 = Named(new QProgressBar(this), "ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    layout->addWidget(ProgressBar1);
    Button_OK = Named(new QPushButton(U("OK"), this), "Button_OK");
    Button_OK->hide();
    connect(Button_OK, &QPushButton::clicked, this, [this] {
        setResult(1);
        Button_OKClick();
    });
}

void TForm_Message::ShowCentred() {
    ProgressBar1->setValue(0);
    if (QWidget* owner = parentWidget()) {
        const QRect r = owner->frameGeometry();
        // With the owner's centre at (500, 400) the 349 by 62 box moves to (326, 369), as the
        // halves round down to 174 and 31.
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    // Lets the box paint before the caller's work blocks the event loop.
    QApplication::processEvents();
}

void TForm_Message::SetProgress(int percent) { ProgressBar1->setValue(percent); }

void TForm_Message::Button_OKClick() {
    hide();
    QApplication::processEvents();
}
