// The main window's controls, menus, status bar and timers.
#include "MainForm.h"

#include <QAction>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "LimitedMemo.h"
#include "platform/FormHelpers.h"

using platform::Named;
using platform::U;

namespace {

constexpr int CLIENT_WIDTH = 839;
constexpr int CLIENT_HEIGHT = 635;
constexpr int MIN_WIDTH = 658;
constexpr int MIN_HEIGHT = 457;
// All entries but the last are fixed widths. The last is only a minimum, because BuildStatusBar
// lets that panel stretch. Raising STATUS_PANEL_COUNT without adding a width here leaves a 0 in
// the array.
constexpr int STATUS_PANEL_WIDTHS[STATUS_PANEL_COUNT] = {150, 250, 300, 150, 50};

// A modem state picture: a lamp of the given colour.
QPixmap LampPicture(const QColor& colour) {
    QPixmap picture(20, 20);
    // A new pixmap has undefined contents, so it is cleared first. The corners around the circle
    // stay transparent.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour.darker(160), 1.5));
    p.setBrush(colour);
    // 2.5 + 15 + 2.5 fills the 20 pixels, which centres the circle and leaves room for the 1.5
    // wide outline.
    p.drawEllipse(QRectF(2.5, 2.5, 15, 15));
    return picture;
}

QLabel* HiddenPicture(QWidget* parent, const char* name, const QColor& colour) {
    auto* label = Named(new QLabel(parent), name);
    label->setPixmap(LampPicture(colour));
    label->hide();
    return label;
}

// The toolbar wraps the button in an action of its own and appends it, so the caller can fetch
// that action as the last one of the bar.
QToolButton* ToolButton(QToolBar* bar, const char* name, const char* caption, const char* hint) {
    auto* button = Named(new QToolButton(bar), name);
    button->setText(U(caption));
    button->setToolTip(U(hint));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(button);
    return button;
}

}  // namespace

// Runs first in the constructor. BuildParts hands these controls to the parts and LoadSettings
// works on the menu items, so each control must exist before either is called.
void TMainForm::BuildLayout() {
    setObjectName("MainForm");
    setWindowTitle(U("Tarvix SMS-simulaattori"));
    setMinimumSize(MIN_WIDTH, MIN_HEIGHT);
    // Only the starting size: LoadSettings resizes the window again with the stored width and
    // height.
    resize(CLIENT_WIDTH, CLIENT_HEIGHT);

    ToolBar1 = Named(new QToolBar(this), "ToolBar1");
    ToolBar1->setMovable(false);
    addToolBar(ToolBar1);
    // The connect and disconnect buttons and their divider are hidden: the
    // exchange runs from start-up to shut-down.
    ConnectBtn = ToolButton(ToolBar1, "ConnectBtn", "Yhdistä", "Yhdistä");
    // Has to be read before anything else is added to the bar, as the last action is then another
    // one.
    m_ConnectAction = ToolBar1->actions().constLast();
    DisconnectBtn = ToolButton(ToolBar1, "DisconnectBtn", "Sulje yhteys", "Sulje yhteys");
    m_DisconnectAction = ToolBar1->actions().constLast();
    // ConnectBtn enabled and DisconnectBtn disabled means that the exchange is stopped. The script
    // hooks read this state from ConnectBtn, so the pair must be kept right even though both are
    // hidden.
    DisconnectBtn->setEnabled(false);
    QAction* divider = ToolBar1->addSeparator();
    // Widgets in a toolbar are shown and hidden through their actions; hiding the button itself
    // does not last, because the toolbar lays it out by the action.
    for (QAction* a : {m_ConnectAction, m_DisconnectAction, divider}) a->setVisible(false);
    ToolButtonModemOn = ToolButton(ToolBar1, "ToolButtonModemOn", "Avaa modeemi", "GSM-modeemi");
    // A click toggles the mark before the handler runs. FormCreate relies on this: it clears the
    // mark and then clicks, so the handler finds the button checked.
    ToolButtonModemOn->setCheckable(true);
    ModemStateButton = ToolButton(ToolBar1, "ModemStateButton", "", "");
    // Replaces the text-only style set by ToolButton(). The icon size matches the 20 by 20 pixels
    // that LampPicture draws.
    ModemStateButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ModemStateButton->setIconSize(QSize(20, 20));
    NaytaKuvaBtn = ToolButton(ToolBar1, "NaytaKuvaBtn", "Kytkentäkuva", "Näytä kytkentäkuva");
    NaytaKuvaBtn->setCheckable(true);

    auto* central = Named(new QWidget(this), "CentralPanel");
    auto* layout = new QVBoxLayout(central);

    LahetettavaGB = Named(new QGroupBox(U("Lähetettävä viesti"), central), "LahetettavaGB");
    auto* sendLayout = new QHBoxLayout(LahetettavaGB);
    TxMessageMemo = Named(new TLimitedMemo(TX_MESSAGE_MAX_LENGTH, LahetettavaGB), "TxMessageMemo");
    TxMessageMemo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Four text lines plus 12 pixels for the frame and margins: a line spacing of 17 gives 80. The
    // font must be set before this, since the height is taken from its metrics.
    TxMessageMemo->setFixedHeight(TxMessageMemo->fontMetrics().lineSpacing() * 4 + 12);
    sendLayout->addWidget(TxMessageMemo, 1);
    auto* sendControls = new QVBoxLayout;
    SendButton = Named(new QPushButton(U("Lähetä"), LahetettavaGB), "SendButton");
    sendControls->addWidget(SendButton);
    sendControls->addWidget(Named(new QLabel(U("Lähetä avainsana:"), LahetettavaGB), "KeywordsLabel"));
    KeywordsCB = Named(new QComboBox(LahetettavaGB), "KeywordsCB");
    // Its list and prompt come from the keyword sets (Keywords.h).
    KeywordsCB->setToolTip(U("Laitteen avainsanalista"));
    sendControls->addWidget(KeywordsCB);
    sendLayout->addLayout(sendControls);
    auto* scriptControls = new QVBoxLayout;
    SkriptCommandsButton = Named(new QPushButton(U("Aja skripti"), LahetettavaGB), "SkriptCommandsButton");
    LopetaSkriptiButton = Named(new QPushButton(U("Lopeta skripti"), LahetettavaGB), "LopetaSkriptiButton");
    LopetaSkriptiButton->setEnabled(false);
    scriptControls->addWidget(SkriptCommandsButton);
    scriptControls->addWidget(LopetaSkriptiButton);
    GsmNumberLabel = Named(new QLabel(U("GSM number:"), LahetettavaGB), "GsmNumberLabel");
    GsmNumberEdit = Named(new QLineEdit(LahetettavaGB), "GsmNumberEdit");
    // Hidden widgets keep their place in the layout but take no space until they are shown.
    GsmNumberLabel->hide();
    GsmNumberEdit->hide();
    scriptControls->addWidget(GsmNumberLabel);
    scriptControls->addWidget(GsmNumberEdit);
    // The three lamps are not put in any layout and stay hidden here. They hold pictures:
    // BuildParts passes the first two to the GSM relay together with ModemStateButton.
    ImageModemOk = HiddenPicture(LahetettavaGB, "ImageModemOk", QColor(40, 170, 60));
    ImageModemWarning = HiddenPicture(LahetettavaGB, "ImageModemWarning", QColor(235, 180, 20));
    ImageModemError = HiddenPicture(LahetettavaGB, "ImageModemError", QColor(210, 40, 40));
    scriptControls->addStretch(1);
    sendLayout->addLayout(scriptControls);
    layout->addWidget(LahetettavaGB);

    ViestitGB = Named(new QGroupBox(U("Lähetetyt ja vastaanotetut viestit"), central), "ViestitGB");
    auto* viewLayout = new QVBoxLayout(ViestitGB);
    MessageMemoTV = Named(new QTreeWidget(ViestitGB), "MessageMemoTV");
    MessageMemoTV->setHeaderHidden(true);
    MessageMemoTV->setToolTip(U("Voit kopioida haluamasi viestin lähetettäväksi kaksoisnapsautuksella"));
    // With this policy the context menu is made of the widget's own actions, so adding an action
    // to the widget is enough to show it there.
    MessageMemoTV->setContextMenuPolicy(Qt::ActionsContextMenu);
    Poistakaikki1 = Named(new QAction(U("Poista kaikki"), MessageMemoTV), "Poistakaikki1");
    MessageMemoTV->addAction(Poistakaikki1);
    connect(Poistakaikki1, &QAction::triggered, this, &TMainForm::Poistakaikki1Click);
    MessageMemo = Named(new QPlainTextEdit(ViestitGB), "MessageMemo");
    MessageMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    MessageMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MessageMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The same policy replaces the editor's standard menu, so a right click offers only the
    // actions added here.
    MessageMemo->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Connected in BuildParts and not here, because its handler needs the message view, which does
    // not exist yet.
    Kopioilhetettvksi1 = Named(new QAction(U("Kopioi lähetettäväksi"), MessageMemo), "Kopioilhetettvksi1");
    MessageMemo->addAction(Kopioilhetettvksi1);
    // Both views share the place; the menu shows one of them.
    viewLayout->addWidget(MessageMemoTV);
    viewLayout->addWidget(MessageMemo);
    // The text view is the starting view, in step with the item that BuildMenus checks.
    // LoadSettings then picks the stored one.
    MessageMemoTV->hide();
    // The stretch of 1 gives the extra height of a taller window to the message views; the group
    // above has no stretch.
    layout->addWidget(ViestitGB, 1);
    setCentralWidget(central);

    BuildMenus();
    BuildStatusBar();

    SkriptTimer = Named(new QTimer(this), "SkriptTimer");
    // The timers only get their intervals here and are not started. BuildParts gives this one to
    // the scripts and the other to the GSM relay.
    SkriptTimer->setInterval(SKRIPT_TIMER_INTERVAL_MS);
    InvokeSendButtonClickTimer = Named(new QTimer(this), "InvokeSendButtonClickTimer");
    InvokeSendButtonClickTimer->setInterval(INVOKE_SEND_TIMER_INTERVAL_MS);

    connect(ConnectBtn, &QToolButton::clicked, this, &TMainForm::ConnectBtnClick);
    connect(DisconnectBtn, &QToolButton::clicked, this, &TMainForm::DisconnectBtnClick);
}

void TMainForm::BuildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");
    Tiedosto1 = Named(bar->addMenu(U("Tiedosto")), "Tiedosto1");
    // "Avaa loki-tiedosto" has no action of its own; only its enabled state follows the exchange.
    Lokitiedosto = Named(Tiedosto1->addAction(U("Avaa loki-tiedosto")), "Lokitiedosto");
    Asetukset1 = Named(Tiedosto1->addAction(U("Asetukset")), "Asetukset1");
    Tiedosto1->addSeparator();
    Sulje1 = Named(Tiedosto1->addAction(U("Lopeta")), "Sulje1");
    connect(Asetukset1, &QAction::triggered, this, &TMainForm::Asetukset1Click);
    connect(Sulje1, &QAction::triggered, this, &TMainForm::Sulje1Click);

    Tyokalut = Named(bar->addMenu(U("Työkalut")), "Tyokalut");
    connect(Tyokalut, &QMenu::aboutToShow, this, &TMainForm::TyokalutClick);
    VastaanotetutViestit1 = Named(Tyokalut->addMenu(U("Vastaanotetut viestit")), "VastaanotetutViestit1");
    Puunkymikkuna1 = Named(VastaanotetutViestit1->addAction(U("Puunäkymä-ikkunassa")), "Puunkymikkuna1");
    Tekstiikkunassa1 = Named(VastaanotetutViestit1->addAction(U("Teksti-ikkunassa")), "Tekstiikkunassa1");
    Puunkymikkuna1->setCheckable(true);
    Tekstiikkunassa1->setCheckable(true);
    // The two view items are not in an action group; their click handlers set both marks. Clicking
    // the item that is already checked first clears its mark, and the handler's setChecked(true)
    // restores it. setChecked does not raise triggered, so the handlers don't call each other.
    Tekstiikkunassa1->setChecked(true);
    connect(Puunkymikkuna1, &QAction::triggered, this, &TMainForm::Puunkymikkuna1Click);
    connect(Tekstiikkunassa1, &QAction::triggered, this, &TMainForm::Tekstiikkunassa1Click);
    Avainsanat1 = Named(Tyokalut->addMenu(U("Avainsanat")), "Avainsanat1");
    // Checkable items whose marks the keyword sets set themselves.
    QM8502 = Named(Avainsanat1->addAction(U("QM-850")), "QM8502");
    QM3802 = Named(Avainsanat1->addAction(U("QM-380")), "QM3802");
    QM2702 = Named(Avainsanat1->addAction(U("QM-270")), "QM2702");
    // Must follow the creation of the three items, since KeywordSetItems() returns the member
    // pointers as they are at the call.
    for (QAction* item : KeywordSetItems()) item->setCheckable(true);
    // Item 0 is the default, the same index that SaveSettings stores when no item is checked.
    QM8502->setChecked(true);

    Ohje1 = Named(bar->addMenu(U("Ohje")), "Ohje1");
    Ohje2 = Named(Ohje1->addAction(U("Ohje")), "Ohje2");
    Tietojaohjelmasta1 = Named(Ohje1->addAction(U("Tietoja ohjelmasta")), "Tietojaohjelmasta1");
    connect(Ohje2, &QAction::triggered, this, &TMainForm::Ohje2Click);
    connect(Tietojaohjelmasta1, &QAction::triggered, this, &TMainForm::Tietojaohjelmasta1Click);
}

void TMainForm::BuildStatusBar() {
    StatusBar = Named(new QStatusBar(this), "StatusBar");
    setStatusBar(StatusBar);
    // Separate labels let each panel keep its own text. SetStatusText writes to them by index and
    // ignores an index outside 0 to STATUS_PANEL_COUNT - 1.
    for (int i = 0; i < STATUS_PANEL_COUNT; ++i) {
        auto* panel = new QLabel(StatusBar);
        panel->setObjectName(QString("StatusPanel%1").arg(i));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        // The last panel takes what is left, as the last panel of a status bar does.
        if (i + 1 < STATUS_PANEL_COUNT) {
            panel->setFixedWidth(STATUS_PANEL_WIDTHS[i]);
            StatusBar->addWidget(panel);
        } else {
            panel->setMinimumWidth(STATUS_PANEL_WIDTHS[i]);
            StatusBar->addWidget(panel, 1);
        }
        // The status bar owns the label; this pointer only serves to reach it by panel number.
        m_StatusPanels[i] = panel;
    }
}

// The position in this list is what the settings file stores: 0 for QM8502, 1 for QM3802, 2 for
// QM2702. Reordering it would make a stored number select another set. BuildParts lists the same
// items for TKeywords, so keep both in the same order.
std::vector<QAction*> TMainForm::KeywordSetItems() const { return {QM8502, QM3802, QM2702}; }
