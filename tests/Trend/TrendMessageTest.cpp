/*
 * Checks the message table's lookup, and the About box's link, closing and layout. The link test
 * makes a catcher object Qt's handler for web addresses, sends the label a mouse click and reads
 * which address arrived. The layout test builds a new box for each font scale and measures it once
 * it is visible. URL handlers belong to the whole process, so the link test removes them before it
 * ends.
 */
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
    // The trailing spaces are part of the stored text and must survive the lookup.
    EXPECT_EQ(GetMessageText("SPEED_TREND"), "Nopea       ");
    EXPECT_EQ(GetMessageText("ERROR"), "Virhe");
    EXPECT_EQ(GetMessageText("ERROR_TIME"), "Tarkista aika!");
    // An unknown key gives an empty text. Case and a trailing space both count, so neither of the
    // near misses finds ERROR_PRINT.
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
    // Qt calls the slot by its name, so "open" must stay a slot that takes a QUrl. Both schemes
    // are caught, whichever one the address uses.
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    QDesktopServices::setUrlHandler("http", &catcher, "open");

    QWidget owner;
    TAboutForm about(&owner);
    EXPECT_EQ(about.windowTitle(), QString::fromUtf8("Tietoja ohjalmasta"));
    EXPECT_EQ(about.Label5->text(), TAboutForm::MakerUrl());
    about.show();
    ASSERT_TRUE(WaitUntil([&] { return about.isVisible(); }));

    // The label needs both halves of a click. On release the set of held buttons is already empty,
    // hence Qt::NoButton.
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

// Laid out, the box starts at its designed size and cuts no text at larger fonts.
TEST_F(AboutBox, FitsItsTextsAtLargerFonts) {
    QWidget owner;
    for (double scale : {1.0, 1.25, 2.0}) {
        SCOPED_TRACE(scale);
        TAboutForm about(&owner);
        QFont larger = about.font();
        larger.setPointSizeF(larger.pointSizeF() * scale);
        about.setFont(larger);
        about.show();
        ASSERT_TRUE(WaitUntil([&] { return about.isVisible(); }));
        // The designed size is checked with the unscaled font alone, since larger text needs a
        // larger box.
        if (scale == 1.0) {
            EXPECT_EQ(about.size(), QSize(281, 234));
        }
        for (QLabel* l : about.findChildren<QLabel*>()) {
            // A wrapping label may be narrower than its hint, because it can break its lines
            // instead.
            if (!l->wordWrap()) {
                EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
            }
        }
        // The button's position is relative to its parent, so it is mapped to the box before the
        // two rectangles are compared.
        const QRect ok(about.OkButton->mapTo(&about, QPoint(0, 0)), about.OkButton->size());
        EXPECT_TRUE(about.rect().contains(ok));
        EXPECT_GE(about.OkButton->width(), about.OkButton->sizeHint().width());
        about.close();
    }
}

}  // namespace

#include "TrendMessageTest.moc"
