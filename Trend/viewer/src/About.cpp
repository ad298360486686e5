#include "About.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

// Both are settings of the build (CMake cache variables).
#ifndef TARVIX_MAKER_URL
#define TARVIX_MAKER_URL "https://tarvix.example.com"
#endif
#ifndef TARVIX_MAKER_NOTICE
#define TARVIX_MAKER_NOTICE "Tarvix"
#endif

QString TAboutForm::MakerUrl() { return QString::fromUtf8(TARVIX_MAKER_URL); }
QString TAboutForm::MakerNotice() { return QString::fromUtf8(TARVIX_MAKER_NOTICE); }

TAboutForm::TAboutForm(QWidget* owner) : QDialog(owner) {
    setObjectName("AboutForm");
    setWindowTitle(QString::fromUtf8("Tietoja ohjalmasta"));
    setFixedSize(281, 234);

    auto* box = new QGroupBox(this);
    box->setGeometry(8, 8, 265, 177);

    auto* icon = new QLabel(box);
    icon->setObjectName("ProgramIcon");
    icon->setGeometry(8, 16, 41, 33);
    QIcon appIcon = QApplication::windowIcon();
    if (appIcon.isNull()) appIcon = style()->standardIcon(QStyle::SP_ComputerIcon);
    icon->setPixmap(appIcon.pixmap(41, 33));

    auto* name = new QLabel(QString::fromUtf8("Tarvix Trend"), box);
    name->setObjectName("ProductName");
    QFont nameFont("Arial");
    nameFont.setBold(true);
    nameFont.setPixelSize(19);
    name->setFont(nameFont);
    name->setGeometry(64, 20, 190, 26);

    auto* versionCaption = new QLabel(QString::fromUtf8("Versio:"), box);
    versionCaption->setGeometry(64, 60, 50, 16);
    auto* version = new QLabel(QString::fromUtf8("2.10"), box);
    version->setObjectName("Version");
    version->setGeometry(120, 60, 60, 16);

    auto* notice = new QLabel(MakerNotice(), box);
    notice->setObjectName("Copyright");
    notice->setWordWrap(true);
    notice->setGeometry(8, 90, 249, 44);

    Label5 = new QLabel(MakerUrl(), box);
    Label5->setObjectName("Label5");
    Label5->setGeometry(8, 144, 249, 18);
    Label5->setStyleSheet("color: navy; text-decoration: underline;");
    Label5->setCursor(Qt::PointingHandCursor);
    Label5->installEventFilter(this);

    OkButton = new QPushButton(QString::fromUtf8("OK"), this);
    OkButton->setObjectName("OkButton");
    OkButton->setGeometry(103, 196, 75, 25);
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
}

bool TAboutForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label5 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Label5Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutForm::Label5Click() {
    // The result does not matter: the box stays open either way.
    QDesktopServices::openUrl(QUrl(MakerUrl()));
}
