#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include "About.h"
#include "Message.h"
#include "ViewerFixture.h"

namespace {

TEST(MessageTable, LooksUpExactKeys) {
    EXPECT_EQ(GetMessageText("ERROR_PRINT"), "Tulostus epäonnistui!");
    EXPECT_EQ(GetMessageText("ERROR_CLIPBOARD"), "Leikepöydälle kopioiminen epäonnistui!");
    EXPECT_EQ(GetMessageText("SPEED_TREND"), "Nopea       ");
    EXPECT_EQ(GetMessageText("ERROR"), "Virhe");
    EXPECT_EQ(GetMessageText("ERROR_TIME"), "Tarkista aika!");
    EXPECT_EQ(GetMessageText("error_print"), "");
    EXPECT_EQ(GetMessageText(""), "");
    EXPECT_EQ(GetMessageText("ERROR_PRINT "), "");
}

// Catches the link's requests so no browser starts.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.push_back(url); }
};

class AboutBox : public ViewerTest {};

TEST_F(AboutBox, LinkOpensTheAddressAndOkCloses) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    QDesktopServices::setUrlHandler("http", &catcher, "open");

    QWidget owner;
    TAboutForm about(&owner);
    EXPECT_EQ(about.windowTitle(), QString::fromUtf8("Tietoja ohjalmasta"));
    EXPECT_EQ(about.Label5->text(), TAboutForm::MakerUrl());
    about.show();
    ASSERT_TRUE(WaitUntil([&] { return about.isVisible(); }));

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(about.Label5, &press);
    QCoreApplication::sendEvent(about.Label5, &release);
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], QUrl(TAboutForm::MakerUrl()));
    EXPECT_TRUE(about.isVisible());

    about.OkButton->click();
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.result(), QDialog::Accepted);

    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("http");
}

}  // namespace

#include "TrendMessageTest.moc"
