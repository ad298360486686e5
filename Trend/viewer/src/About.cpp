/*
 * Builds the modal-style information box in the constructor: a framed group with icon, product
 * name, version, maker notice and a link, and an OK button under it. The maker's address and
 * notice are build-time strings converted from UTF-8, and the same address serves as both the
 * visible link text and the page that a click opens. Nested layouts place the widgets, and their
 * Qt parents own them, so nothing here is deleted by hand.
 */
#include "About.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/FormHelpers.h"

// TARVIX_MAKER_URL and TARVIX_MAKER_NOTICE come from the build (CMake cache variables).

QString TAboutForm::MakerUrl() { return QString::fromUtf8(TARVIX_MAKER_URL); }
QString TAboutForm::MakerNotice() { return QString::fromUtf8(TARVIX_MAKER_NOTICE); }

TAboutForm::TAboutForm(QWidget* owner) : QDialog(owner) {
    setObjectName("AboutForm");
    setWindowTitle(QString::fromUtf8("Tietoja ohjalmasta"));

    auto* box = new QGroupBox(this);
    auto* icon = new QLabel(box);
    icon->setObjectName("ProgramIcon");
    QIcon appIcon = QApplication::windowIcon();
    // Without an application icon the pixmap would be empty, so the style's computer icon stands
    // in.
    if (appIcon.isNull()) appIcon = style()->standardIcon(QStyle::SP_ComputerIcon);
    // The size is an upper bound: QIcon may return a smaller pixmap but does not enlarge one.
    icon->setPixmap(appIcon.pixmap(41, 33));

    auto* name = new QLabel(QString::fromUtf8("Tarvix Trend"), box);
    name->setObjectName("ProductName");
    QFont nameFont("Arial");
    nameFont.setBold(true);
    nameFont.setPixelSize(19);
    name->setFont(nameFont);

    auto* versionCaption = new QLabel(QString::fromUtf8("Versio:"), box);
    auto* version = new QLabel(QString::fromUtf8("2.10"), box);
    version->setObjectName("Version");

    auto* notice = new QLabel(MakerNotice(), box);
    notice->setObjectName("Copyright");
    notice->setWordWrap(true);

    Label5 = new QLabel(MakerUrl(), box);
    Label5->setObjectName("Label5");
    Label5->setStyleSheet("color: navy; text-decoration: underline;");
    Label5->setCursor(Qt::PointingHandCursor);
    // QLabel has no click signal of its own, so the helper routes left clicks to Label5Click.
    platform::OnLeftClick(Label5, [this] { Label5Click(); });

    auto* versionRow = new QHBoxLayout;
    versionRow->addWidget(versionCaption);
    versionRow->addWidget(version);
    versionRow->addStretch(1);
    auto* titleColumn = new QVBoxLayout;
    titleColumn->addWidget(name);
    titleColumn->addLayout(versionRow);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(titleColumn, 1);
    // Giving the layout its parent here also installs the nested rows and columns added below.
    auto* inside = new QVBoxLayout(box);
    inside->addLayout(top);
    inside->addWidget(notice);
    inside->addWidget(Label5);
    inside->addStretch(1);

    auto* buttons = new QDialogButtonBox(this);
    buttons->setCenterButtons(true);
    // AcceptRole makes the button box emit accepted, which is what closes the dialog through
    // accept().
    OkButton = buttons->addButton(QString::fromUtf8("OK"), QDialogButtonBox::AcceptRole);
    OkButton->setObjectName("OkButton");
    OkButton->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box, 1);
    layout->addWidget(buttons);
    // The box grows with its font and language; it starts at its designed size.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    resize(281, 234);
}

void TAboutForm::Label5Click() {
    // The result does not matter: the box stays open either way.
    QDesktopServices::openUrl(QUrl(MakerUrl()));
}
