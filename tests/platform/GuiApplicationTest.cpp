// An exception that escapes an event handler is shown and the program goes
// on with its next events.
#include "platform/GuiApplication.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

#include "testsupport/Recorders.h"

namespace {

platform::GuiApplication& App() {
    static int argc = 1;
    static char name[] = "gui_application_tests";
    static char* argv[] = {name, nullptr};
    static platform::GuiApplication app(argc, argv);
    return app;
}

}  // namespace

TEST(GuiApplication, AnEscapedExceptionIsShownAndLaterEventsStillRun) {
    App();
    testsupport::MessageRecorder messages;
    int after = 0;
    QObject receiver;
    // A queued call, a timer and a plain one: each reaches its handler through the dispatch.
    QMetaObject::invokeMethod(&receiver, [] { throw std::runtime_error("'zz' is not a valid integer value"); },
                              Qt::QueuedConnection);
    QTimer::singleShot(0, &receiver, [] { throw 42; });
    QTimer::singleShot(0, &receiver, [&] { ++after; });
    QTimer::singleShot(20, &receiver, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();

    EXPECT_EQ(after, 1);
    EXPECT_EQ(messages.Texts(),
              (std::vector<std::string>{"'zz' is not a valid integer value", "Odottamaton virhe!"}));
}

TEST(GuiApplication, QtsOwnButtonsSpeakFinnish) {
    App();
    QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Ok |
                         QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text().remove('&'), QString::fromUtf8("Kyllä"));
    EXPECT_EQ(box.button(QDialogButtonBox::No)->text().remove('&'), QString::fromUtf8("Ei"));
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove('&'), QString::fromUtf8("Peru"));
}
