/*
 * Shows real message boxes and answers them by a timer that clicks a button, since nobody sits at
 * the screen. The timer has to be started before the box is raised, because the raising call
 * returns only after the answer. One test raises the box on a worker while the GUI thread runs its
 * event loop, the other on the GUI thread itself. Each removes the hook at its end.
 */
#include "platform/QtMessageHook.h"

#include "platform/GuiCalls.h"
#include "platform/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace platform;

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "qt_message_hook_tests";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Clicks the given button of the first message box that appears.
void ClickWhenShown(QMessageBox::StandardButton which, QString* text, QString* caption) {
    // Lives on the heap because it must outlast this function; text and caption must stay valid
    // until the click.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [=] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible()) continue;
            *text = box->text();
            *caption = box->windowTitle();
            timer->stop();
            // The timer's own handler is running, so deletion is left to the event loop.
            timer->deleteLater();
            box->button(which)->click();
            return;
        }
    });
    timer->start(5);
}

}  // namespace

TEST(QtMessageHook, BoxRaisedOnAWorkerIsShownOnTheGuiThread) {
    App();
    InstallQtMessageHook();
    QString text, caption;
    ClickWhenShown(QMessageBox::No, &text, &caption);
    std::atomic<bool> done{false};
    // Starts as Ok, so No can come only from the answered box. The main thread reads it after
    // join.
    MsgResult answer = MsgResult::Ok;
    std::thread worker([&] {
        MessageRequest r;
        r.text = "Yhteys katkesi. Yritetäänkö uudelleen?";
        r.caption = "Cellgate";
        r.buttons = MsgButtons::YesNo;
        r.icon = MsgIcon::Question;
        answer = ShowMessageBox(r);
        done = true;
        WakeGuiWaits();
    });
    QTimer quitter;
    QObject::connect(&quitter, &QTimer::timeout, [&] { if (done) QApplication::quit(); });
    quitter.start(5);
    // Ends the loop even if the box never gets its answer.
    QTimer::singleShot(10000, [] { QApplication::quit(); });
    QApplication::exec();
    worker.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(answer, MsgResult::No);
    EXPECT_EQ(text, QString::fromUtf8("Yhteys katkesi. Yritetäänkö uudelleen?"));
    EXPECT_EQ(caption, "Cellgate");
    SetMessageHook(nullptr);
}

TEST(QtMessageHook, BoxOnTheGuiThreadAnswers) {
    App();
    InstallQtMessageHook();
    QString text, caption;
    ClickWhenShown(QMessageBox::Ok, &text, &caption);
    ShowMessage("Valmis");
    EXPECT_EQ(text, "Valmis");
    SetMessageHook(nullptr);
}
