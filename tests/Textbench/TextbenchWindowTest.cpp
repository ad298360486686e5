// The main window's frame, its start-up without a server, the view toggles
// and the window commands.
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <QDesktopServices>
#include <QImage>
#include <QUrl>

#include <dirent.h>
#include <thread>

#include "About.h"
#include "LimitedMemo.h"
#include "MessageView.h"
#include "TextbenchFixture.h"
#include "WorkerPool.h"

// Records the addresses the desktop would open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Registers this object as the desktop's handler for the given schemes, so that no browser or
    // file viewer starts during a test. The slot is found by the name "Open" at run time, so
    // renaming it compiles but stops the recording.
    explicit UrlRecorder(std::initializer_list<const char*> schemes) : m_Schemes(schemes) {
        for (const char* s : m_Schemes) QDesktopServices::setUrlHandler(s, this, "Open");
    }
    // The handlers hold a pointer to this object, so they must be removed before it goes; a later
    // address would otherwise be sent to a destroyed receiver.
    ~UrlRecorder() override {
        for (const char* s : m_Schemes) QDesktopServices::unsetUrlHandler(s);
    }
    std::vector<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls.push_back(url); }

private:
    // Holds the pointers and not copies of the text, which the destructor still needs. String
    // literals live long enough.
    std::vector<const char*> m_Schemes;
};

namespace {

// Every text of the box is on show, inside the box and not cut: each label
// and button has at least the room its text needs.
void ExpectEveryTextShownWhole(QDialog& box) {
    box.show();
    QCoreApplication::processEvents();
    int texts = 0;
    for (QWidget* w : box.findChildren<QWidget*>()) {
        QString text;
        QSize needed;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            text = label->text();
            needed = label->wordWrap() ? QSize(label->minimumSizeHint().width(), label->heightForWidth(label->width()))
                                       : label->sizeHint();
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            text = button->text();
            needed = button->sizeHint();
        }
        if (text.isEmpty()) continue;
        ++texts;
        const std::string name = w->objectName().toStdString() + " \"" + text.toStdString() + "\"";
        EXPECT_TRUE(w->isVisible()) << name;
        EXPECT_TRUE(box.rect().contains(QRect(w->mapTo(&box, QPoint(0, 0)), w->size()))) << name;
        EXPECT_GE(w->width(), needed.width()) << name;
        EXPECT_GE(w->height(), needed.height()) << name;
    }
    EXPECT_EQ(texts, 6);   // product, "Versio", version, notice, address, "OK"
    box.hide();
}

TEST_F(TextbenchTest, FrameHoldsTheNamedControls) {
    auto w = MakeWindow();
    EXPECT_EQ(w->windowTitle().toStdString(), "Tarvix SMS-simulaattori");
    EXPECT_EQ(w->minimumSize(), QSize(658, 457));
    for (const char* name : {"ConnectBtn", "DisconnectBtn", "ToolButtonModemOn", "ModemStateButton", "NaytaKuvaBtn",
                             "TxMessageMemo", "SendButton", "KeywordsCB", "SkriptCommandsButton",
                             "LopetaSkriptiButton", "ImageModemOk", "ImageModemWarning", "ImageModemError",
                             "MessageMemoTV", "MessageMemo", "StatusBar", "SkriptTimer",
                             "InvokeSendButtonClickTimer", "Lokitiedosto", "Asetukset1", "Sulje1", "Tyokalut",
                             "Puunkymikkuna1", "Tekstiikkunassa1", "QM8502", "QM3802", "QM2702", "Ohje2",
                             "Tietojaohjelmasta1", "Poistakaikki1", "Kopioilhetettvksi1"})
        EXPECT_NE(w->findChild<QObject*>(name), nullptr) << name;
    EXPECT_FALSE(w->DisconnectBtn->isEnabled());
    EXPECT_FALSE(w->LopetaSkriptiButton->isEnabled());
    EXPECT_TRUE(w->ToolButtonModemOn->isCheckable());
    EXPECT_EQ(w->ToolButtonModemOn->text().toStdString(), "Avaa modeemi");
    EXPECT_FALSE(w->SkriptTimer->isActive());
    EXPECT_EQ(w->SkriptTimer->interval(), 5000);
    EXPECT_FALSE(w->InvokeSendButtonClickTimer->isActive());
    EXPECT_EQ(w->InvokeSendButtonClickTimer->interval(), 10);
    EXPECT_EQ(w->TxMessageMemo->MaxLength(), 160);
    EXPECT_EQ(w->KeywordsCB->placeholderText().toStdString(), "Avainsanat:");
    EXPECT_EQ(w->KeywordsCB->count(), 16);
    EXPECT_TRUE(w->QM8502->isChecked());
    for (int i = 0; i < STATUS_PANEL_COUNT; ++i) EXPECT_NE(w->StatusPanel(i), nullptr);
    EXPECT_EQ(w->StatusPanel(2)->width(), 300);
    for (const TDeviceInfo& d : w->m_SlaveDevices) EXPECT_EQ(d.slaveAddress, 255);
}

// The fixture's default answer cancels the dialog, which does not end the start: the server is
// still tried, and with no PORT= argument that fails and gives the single message.
TEST_F(TextbenchTest, NoPortEndsAfterTheMessage) {
    auto w = MakeWindow();
    EXPECT_FALSE(w->FormCreate());
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Yhteysserveriin ei saatu yhteyttä, sovellus lopetetaan"});
    // Without an INI file the dialog is shown before the server is tried.
    EXPECT_EQ(m_DialogShown, 1);
    EXPECT_FALSE(w->Connected());
}


TEST_F(TextbenchTest, HelpPageAndAboutBox) {
    UrlRecorder opened({"file", "https", "http"});
    auto w = MakeWindow();
    // No page beside the program: said so, nothing opened.
    w->Ohje2->trigger();
    ASSERT_EQ(MessageTexts().size(), 1u);
    EXPECT_EQ(MessageTexts()[0].rfind("Ohjetta ei voitu avata: ", 0), 0u);
    EXPECT_TRUE(opened.urls.empty());
    m_Dir->WriteFile("HELP.html", "<html></html>");
    w->Ohje2->trigger();
    ASSERT_EQ(opened.urls.size(), 1u);
    EXPECT_EQ(opened.urls[0], QUrl::fromLocalFile(QString::fromStdString(m_Folder + "/HELP.html")));

    TAboutBox about(w.get());
    EXPECT_EQ(about.windowTitle().toStdString(), "Tietoja ohjelmasta");
    EXPECT_EQ(about.VerLabel->text().toStdString(), "1.1");
    ExpectEveryTextShownWhole(about);
    about.Label1Click();
    ASSERT_EQ(opened.urls.size(), 2u);
    EXPECT_EQ(opened.urls[1], QUrl(TAboutBox::MakerUrl()));
}

}  // namespace

#include "TextbenchWindowTest.moc"

namespace {

size_t Entries(const char* folder) {
    size_t n = 0;
    if (DIR* d = ::opendir(folder)) {
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') ++n;
        ::closedir(d);
    }
    return n;
}

}  // namespace

// Painting that converts a large image, as a backing store of another format
// than the screen's does, over and over: one worker thread (with its
// descriptor) is added by the first conversion and none after it.
TEST(QtWorkerPool, ImageWorkKeepsOneThreadThatStays) {
    KeepQtWorkerPoolFixed();
    QImage picture(1200, 800, QImage::Format_RGB16);   // many rows: the conversion is split
    picture.fill(Qt::darkGreen);
    // A thread started and ended first: a runtime helper that comes with the
    // first thread (the thread checker's) is then in the count already.
    std::thread([] {}).join();
    const size_t threads = Entries("/proc/self/task"), descriptors = Entries("/proc/self/fd");
    for (int i = 0; i < 40; ++i) {
        const QImage converted = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_EQ(converted.pixel(0, 0), picture.pixel(0, 0));
        EXPECT_LE(Entries("/proc/self/task"), threads + 1) << i;
        EXPECT_LE(Entries("/proc/self/fd"), descriptors + 1) << i;
    }
}
