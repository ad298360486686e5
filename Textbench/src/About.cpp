/*
 * Builds the program's fixed-size about box: a picture painted in code fills the window, and a
 * layout puts the product name, version, notice, link and OK button over it. The constructor does
 * the whole set-up. Later, a click on the link opens the same address that its label shows, and OK
 * accepts the dialog.
 */
#include "About.h"

#include <QDesktopServices>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/FormHelpers.h"

// TARVIX_MAKER_URL and TARVIX_MAKER_NOTICE come from the build (CMake cache variables).

using platform::Named;
using platform::U;

namespace {

constexpr int BOX_WIDTH = 385;
constexpr int BOX_HEIGHT = 422;

// The box's picture: an evening sky over a text-message bubble.
QPixmap AboutPicture() {
    // A new QPixmap has undefined pixels, so the sky must cover the whole rectangle before
    // anything else is drawn.
    QPixmap picture(BOX_WIDTH, BOX_HEIGHT);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, BOX_HEIGHT);
    sky.setColorAt(0.0, QColor(18, 42, 86));
    sky.setColorAt(0.6, QColor(64, 120, 170));
    sky.setColorAt(1.0, QColor(226, 236, 244));
    p.fillRect(picture.rect(), sky);
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(70, 60, 245, 120), 24, 24);
    QPainterPath tail;
    tail.moveTo(120, 176);
    tail.lineTo(100, 212);
    tail.lineTo(160, 178);
    // The tail starts at y 176, inside the bubble, which ends at 60 + 120 = 180. United, the
    // overlap is filled once; two fills of this translucent white would make it show.
    p.fillPath(bubble.united(tail), QColor(255, 255, 255, 225));
    p.setPen(QPen(QColor(64, 120, 170), 6, Qt::SolidLine, Qt::RoundCap));
    // Three text lines at y 95, 123 and 151, the last one ending short at x 220.
    for (int i = 0; i < 3; ++i) p.drawLine(100, 95 + i * 28, i == 2 ? 220 : 285, 95 + i * 28);
    return picture;
}

}  // namespace

QString TAboutBox::MakerUrl() { return U(TARVIX_MAKER_URL); }
QString TAboutBox::MakerNotice() { return U(TARVIX_MAKER_NOTICE); }

TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner) {
    setObjectName("AboutBox");
    setWindowTitle(U("Tietoja ohjelmasta"));
    setFixedSize(BOX_WIDTH, BOX_HEIGHT);

    auto* picture = Named(new QLabel(this), "Image1");
    picture->setPixmap(AboutPicture());
    picture->setScaledContents(true);
    // Outside the layout and created first: later siblings stack above it, so the picture stays
    // behind the texts and the button.
    picture->setGeometry(0, 0, BOX_WIDTH, BOX_HEIGHT);

    auto* layout = new QVBoxLayout(this);
    // Takes up the spare height, which pushes the rows to the bottom edge.
    layout->addStretch(1);
    auto* product = Named(new QLabel(U("Tarvix SMS-simulaattori"), this), "ProductName");
    QFont productFont = product->font();
    productFont.setBold(true);
    productFont.setPointSize(productFont.pointSize() + 4);
    product->setFont(productFont);
    layout->addWidget(product, 0, Qt::AlignHCenter);
    auto* versionRow = new QHBoxLayout;
    versionRow->addStretch(1);
    versionRow->addWidget(Named(new QLabel(U("Versio"), this), "VersionCaption"));
    VerLabel = Named(new QLabel(U("1.1"), this), "VerLabel");
    versionRow->addWidget(VerLabel);
    versionRow->addStretch(1);
    layout->addLayout(versionRow);
    auto* notice = Named(new QLabel(MakerNotice(), this), "Copyright");
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignHCenter);
    layout->addWidget(notice);
    Label1 = Named(new QLabel(MakerUrl(), this), "Label1");
    Label1->setStyleSheet("color: navy; text-decoration: underline;");
    Label1->setCursor(Qt::PointingHandCursor);
    platform::OnLeftClick(Label1, [this] { Label1Click(); });
    layout->addWidget(Label1, 0, Qt::AlignHCenter);
    OKButton = Named(new QPushButton(U("OK"), this), "OKButton");
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
}

void TAboutBox::Label1Click() { QDesktopServices::openUrl(QUrl(MakerUrl())); }
