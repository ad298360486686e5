// The main window's controls: menus, tool bar, chart, bottom and right
// panels and the status bar, each carrying its name as its Qt object name.
#include "Main.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <climits>

#include "StatusPanel.h"
#include "ToolIcons.h"
#include "TrendChart.h"
#include "qcustomplot.h"

namespace {

using platform::Named;
using platform::U;

// A tool button shows its icon, and its caption beside it only where it has
// one; the hint is its tool tip (and its accessible name).
QToolButton* ToolButton(QToolBar* bar, const char* name, const QIcon& icon, const char* caption,
                        const char* hint, bool checkable = false) {
    auto* b = Named(new QToolButton(bar), name);
    b->setIcon(icon);
    b->setText(caption ? U(caption) : QString());
    b->setToolTip(U(hint));
    b->setAccessibleName(U(hint));
    b->setCheckable(checkable);
    b->setToolButtonStyle(caption ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    // The bar wraps the button in an action and appends it to its action list, which is where
    // BuildToolBar finds the one for the SMS button.
    bar->addWidget(b);
    return b;
}

QSpinBox* Spin(QWidget* parent, const char* name, int min, int max) {
    auto* s = Named(new QSpinBox(parent), name);
    // A new spin box holds 0, and setRange pulls that into the range: a box for 1 to 1000 starts
    // at 1, one for 100 to 1000 at 100, and one whose range includes 0 stays at 0.
    s->setRange(min, max);
    return s;
}

// A row of a grid: caption, spin edit, unit.
QSpinBox* GridSpin(QGridLayout* grid, QWidget* parent, int row, const char* caption, const char* name, int min,
                   int max, const char* unit) {
    grid->addWidget(new QLabel(U(caption), parent), row, 0);
    QSpinBox* s = Spin(parent, name, min, max);
    grid->addWidget(s, row, 1);
    grid->addWidget(new QLabel(U(unit), parent), row, 2);
    return s;
}

// A button of the view group: an icon or a symbol, its hint as tool tip.
QPushButton* ViewButton(QWidget* parent, const char* name, const QIcon& icon, const char* symbol, const char* hint) {
    // The two zoom buttons pass a bare theme icon, which is null when the theme lacks it, and then
    // show "+" or "−" instead. Callers with an empty symbol depend on their icon being there, as
    // the button would otherwise be blank.
    auto* b = Named(new QPushButton(icon, icon.isNull() ? U(symbol) : QString(), parent), name);
    b->setToolTip(U(hint));
    b->setFixedSize(28, 28);
    return b;
}

QTreeWidget* ListView(QWidget* parent, const char* name, const QStringList& columns,
                      const QList<int>& widths) {
    auto* v = Named(new QTreeWidget(parent), name);
    v->setColumnCount(columns.size());
    v->setHeaderLabels(columns);
    // There may be fewer widths than columns; a column without one keeps the header's own sizing.
    for (int i = 0; i < widths.size(); ++i) v->setColumnWidth(i, widths[i]);
    v->setRootIsDecorated(false);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setCursor(Qt::PointingHandCursor);
    // Every row is one line high: the view need not measure each of a long list.
    v->setUniformRowHeights(true);
    return v;
}

}  // namespace

// Creates the controls and stores their pointers in the form's members, so it has to run before
// code that uses them. The handlers connected on the way do not run during the build: triggered
// and clicked are not emitted by setChecked, and each valueChanged is connected after its box has
// been given its range.
void TMainTrendiForm::BuildLayout() {
    setObjectName("MainTrendiForm");
    setWindowTitle(U("Tarvix Trend"));
    setMinimumWidth(1142);
    // The start width of 1187 lies above the 1142 minimum; a smaller one would be raised to the
    // minimum by Qt.
    setGeometry(73, 201, 1187, 738);
    // A copy of the current palette, so only the Window colour changes and the other roles keep
    // their values.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(232, 241, 253));
    setPalette(pal);
    setAutoFillBackground(true);

    BuildMenus();
    BuildToolBar();

    auto* central = new QWidget(this);
    auto* outer = new QHBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    Chart = Named(new TTrendChart(central), "Chart");
    // The stretch of 1 here and on the left column gives the chart the spare room in both
    // directions, including what a hidden panel leaves free.
    left->addWidget(Chart, 1);
    // The panel is created as a child of the window. The left layout has no parent widget yet, so
    // the panel moves under central only when outer takes the layout in.
    Panel3 = BuildBottomPanel();
    left->addWidget(Panel3);
    outer->addLayout(left, 1);
    Panel4 = BuildRightPanel();
    outer->addWidget(Panel4);
    setCentralWidget(central);

    BuildStatusBar();
}

void TMainTrendiForm::BuildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");
    QMenu* file = Named(bar->addMenu(U("&Tiedosto")), "Tiedosto1");
    Avaajapiirrloki1 = Named(file->addAction(U("Avaa ja piirrä loki")), "Avaajapiirrloki1");
    TulostaMainMenu = Named(file->addAction(U("T&ulosta")), "TulostaMainMenu");
    TulostaMainMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    SuljeMainMenu = Named(file->addAction(U("&Sulje")), "SuljeMainMenu");
    SuljeMainMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(SuljeMainMenu, &QAction::triggered, this, &TMainTrendiForm::SuljeMainMenuClick);

    QMenu* edit = Named(bar->addMenu(U("&Muokkaa")), "Muokkaa1");
    KuvaajanTyhjentaminenMainMenu =
        Named(edit->addAction(U("&Tyhjennä kuva")), "KuvaajanTyhjentaminenMainMenu");
    // Ctrl+X clears the picture instead of cutting, except while a spin box has the focus: its
    // editor then claims the key for its own text. Ctrl+C for copying the picture behaves alike.
    KuvaajanTyhjentaminenMainMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    KopioiMainMenu = Named(edit->addAction(U("&Kopioi leikepöydälle")), "KopioiMainMenu");
    KopioiMainMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    Asetukset1 = Named(edit->addAction(U("Asetukset")), "Asetukset1");
    connect(Asetukset1, &QAction::triggered, this, &TMainTrendiForm::Asetukset1Click);

    QMenu* view = Named(bar->addMenu(U("&Näytä")), "Nayta1");
    NaytaPiirtoAsetuksetIkkunaMainMenu =
        Named(view->addAction(U("Oikea paneeli")), "NaytaPiirtoAsetuksetIkkunaMainMenu");
    // This item and SpeedButtonShowRightPanel are separate check marks for one panel and share a
    // handler. Both start checked, as the panel is built visible, and Qt by itself flips only the
    // one that was clicked. The bottom panel's item and button are paired the same way.
    NaytaPiirtoAsetuksetIkkunaMainMenu->setCheckable(true);
    NaytaPiirtoAsetuksetIkkunaMainMenu->setChecked(true);
    connect(NaytaPiirtoAsetuksetIkkunaMainMenu, &QAction::triggered, this,
            &TMainTrendiForm::NaytaPiirtoAsetuksetIkkunaMainMenuClick);
    NaytaYleisAsetuksetIkkunaMainMenu =
        Named(view->addAction(U("Alapaneeli")), "NaytaYleisAsetuksetIkkunaMainMenu");
    NaytaYleisAsetuksetIkkunaMainMenu->setCheckable(true);
    NaytaYleisAsetuksetIkkunaMainMenu->setChecked(true);
    connect(NaytaYleisAsetuksetIkkunaMainMenu, &QAction::triggered, this,
            &TMainTrendiForm::NaytaYleisAsetuksetIkkunaMainMenuClick);

    QMenu* help = Named(bar->addMenu(U("&Ohje")), "Ohje1");
    TietojaOhjelmastaMainMenu =
        Named(help->addAction(U("Tietoja ohjelmasta")), "TietojaOhjelmastaMainMenu");
    connect(TietojaOhjelmastaMainMenu, &QAction::triggered, this,
            &TMainTrendiForm::TietojaOhjelmastaMainMenuClick);
}

void TMainTrendiForm::BuildToolBar() {
    ToolBar1 = Named(addToolBar(U("ToolBar1")), "ToolBar1");
    ToolBar1->setMovable(false);
    OpenBtn = ToolButton(ToolBar1, "OpenBtn", ToolIcon("document-open", QStyle::SP_DialogOpenButton), nullptr,
                         "Avaa");
    EndLogDrawingBtn = ToolButton(ToolBar1, "EndLogDrawingBtn", ToolIcon("window-close", QStyle::SP_DialogCloseButton),
                                  nullptr, "Lopeta lokipiirto");
    // Disabled at first, since there is no log drawing to end until a file has been opened.
    EndLogDrawingBtn->setEnabled(false);
    PrintConfBtn = ToolButton(ToolBar1, "PrintConfBtn", ToolIcon("document-print", QStyle::SP_FileIcon), nullptr,
                              "Tulosta kuva");
    KopioiBtn = ToolButton(ToolBar1, "KopioiBtn", ToolIcon("edit-copy", QStyle::SP_FileLinkIcon), nullptr,
                           "Kopioi kuva leikepöydälle");
    ToolBar1->addSeparator();
    SpeedButtonShowRightPanel =
        ToolButton(ToolBar1, "SpeedButtonShowRightPanel", ToolIcon("view-split-left-right", QStyle::SP_ArrowRight),
                   nullptr, "Näytä oikea paneeli", true);
    SpeedButtonShowRightPanel->setChecked(true);
    connect(SpeedButtonShowRightPanel, &QToolButton::clicked, this,
            &TMainTrendiForm::NaytaPiirtoAsetuksetIkkunaMainMenuClick);
    SpeedButtonShowBottomPanel =
        ToolButton(ToolBar1, "SpeedButtonShowBottomPanel", ToolIcon("view-split-top-bottom", QStyle::SP_ArrowDown),
                   nullptr, "Näytä alapaneeli", true);
    SpeedButtonShowBottomPanel->setChecked(true);
    connect(SpeedButtonShowBottomPanel, &QToolButton::clicked, this,
            &TMainTrendiForm::NaytaYleisAsetuksetIkkunaMainMenuClick);
    // Checkable like the two panel buttons but left unchecked, so the value cursor starts switched
    // off.
    SpeedButtonCursor = ToolButton(ToolBar1, "SpeedButtonCursor", ToolIcon("edit-find", QStyle::SP_FileDialogInfoView),
                                   nullptr, "Näytä arvokursori", true);
    ToolBar1->addSeparator();
    StartSMSButton = ToolButton(ToolBar1, "StartSMSButton", ToolIcon("mail-send", QStyle::SP_CommandLink), "SMS", "SMS");
    // ToolButton returns the button and not its action, so the action is picked up as the bar's
    // last one; this line must directly follow the creation of the SMS button. The action matters
    // because a tool bar controls the visibility of an added widget through it, and hiding the
    // button itself does not work there.
    m_StartSMSAction = ToolBar1->actions().constLast();
    connect(StartSMSButton, &QToolButton::clicked, this, &TMainTrendiForm::BitBtnSmsSimuClick);
    StartDrawingButton =
        ToolButton(ToolBar1, "StartDrawingButton", StartCollectingIcon(), "Aloita keräys", "Aloita keräys");
    SetTag(StartDrawingButton, 0);
}

QWidget* TMainTrendiForm::BuildBottomPanel() {
    auto* panel = Named(new QWidget(this), "Panel3");
    auto* row = new QHBoxLayout(panel);

    auto* viewBox = Named(new QGroupBox(U("Näkymä"), panel), "GroupBoxView");
    auto* viewRow = new QHBoxLayout(viewBox);
    auto* pad = new QGridLayout;
    ScrollUpBitBtn =
        ViewButton(viewBox, "ScrollUpBitBtn", ToolIcon("go-up", QStyle::SP_ArrowUp), "", "Siirry kuvassa ylöspäin.");
    ScrollDownBitBtn = ViewButton(viewBox, "ScrollDownBitBtn", ToolIcon("go-down", QStyle::SP_ArrowDown), "",
                                  "Siirry kuvassa alaspäin.");
    ScrollLeftBitBtn = ViewButton(viewBox, "ScrollLeftBitBtn", ToolIcon("go-previous", QStyle::SP_ArrowLeft), "",
                                  "Siirry kuvassa vasemmalle.");
    ScrollRightBitBtn = ViewButton(viewBox, "ScrollRightBitBtn", ToolIcon("go-next", QStyle::SP_ArrowRight), "",
                                   "Siirry kuvassa oikealle.");
    // The names run against the effect: LoosenXAaxisButton carries the plus sign and the hint for
    // zooming closer, GrowXAxisButton the minus sign and the hint for zooming out.
    LoosenXAaxisButton = ViewButton(viewBox, "LoosenXAaxisButton", QIcon::fromTheme("zoom-in"), "+",
                                    "Tarkenna lähemmäksi kuvan tarkastelupistettä.");
    GrowXAxisButton = ViewButton(viewBox, "GrowXAxisButton", QIcon::fromTheme("zoom-out"), "−",
                                 "Loitonna kuvan tarkastelupistettä.");
    // The hint warns the user that drawing all measurements over the whole area slows the program
    // down when there are many.
    FullZoomToWndBitBtn =
        ViewButton(viewBox, "FullZoomToWndBitBtn", ToolIcon("zoom-fit-best", QStyle::SP_TitleBarMaxButton), "",
                   "Piirtää kaikki mittaukset koko näytön alueelle. JOS MITTAUKSIA ON PALJON, "
                   "NIIN TOIMINTO HIDASTAA OHJELMAA!");
    // The arrows form a cross round the full-view button at row 1, column 1. The zoom buttons
    // stand apart in column 3, on the rows of the up and down arrows.
    pad->addWidget(ScrollUpBitBtn, 0, 1);
    pad->addWidget(ScrollLeftBitBtn, 1, 0);
    pad->addWidget(FullZoomToWndBitBtn, 1, 1);
    pad->addWidget(ScrollRightBitBtn, 1, 2);
    pad->addWidget(ScrollDownBitBtn, 2, 1);
    pad->addWidget(LoosenXAaxisButton, 0, 3);
    pad->addWidget(GrowXAxisButton, 2, 3);
    viewRow->addLayout(pad);
    auto* vGrid = new QGridLayout;
    viewRow->addLayout(vGrid);
    CSpinEdit_XStep = GridSpin(vGrid, viewBox, 0, "X-aks. askel:", "CSpinEdit_XStep", 1, 1000, "Min.");
    CSpinEdit_YStep = GridSpin(vGrid, viewBox, 1, "Y-aks. askel:", "CSpinEdit_YStep", 1, 1000, "Yks.");
    // The two zoom ranges meet at 100 %: zooming in takes 100 to 1000, zooming out 0 to 100. Until
    // other values are set the boxes hold 100 and 0, their lowest.
    CSpinEdit_ZoomIn = GridSpin(vGrid, viewBox, 2, "Lähennä:", "CSpinEdit_ZoomIn", 100, 1000, "%");
    CSpinEdit_ZoomOut = GridSpin(vGrid, viewBox, 3, "Loitonna:", "CSpinEdit_ZoomOut", 0, 100, "%");
    row->addWidget(viewBox);

    auto* xBox = Named(new QGroupBox(U("X-akseli"), panel), "GroupBoxXAxis");
    auto* xGrid = new QGridLayout(xBox);
    xGrid->addWidget(new QLabel(U("Aikayksiköt:"), xBox), 0, 0);
    CheckBox_Hour = Named(new QCheckBox(U("h"), xBox), "CheckBox_Hour");
    CheckBox_Min = Named(new QCheckBox(U("min"), xBox), "CheckBox_Min");
    CheckBox_Sec = Named(new QCheckBox(U("sek"), xBox), "CheckBox_Sec");
    CheckBox_Day = Named(new QCheckBox(U("pv"), xBox), "CheckBox_Day");
    CheckBox_Month = Named(new QCheckBox(U("kk"), xBox), "CheckBox_Month");
    CheckBox_Year = Named(new QCheckBox(U("v"), xBox), "CheckBox_Year");
    // The order here decides the cell of each box. The first three fill row 1 and the others row
    // 2: CheckBox_Month has index 4, which gives row 1 + 4 / 3 = 2 and column 4 % 3 = 1. The
    // loop's limit of 6 must match the array.
    QCheckBox* units[] = {CheckBox_Hour, CheckBox_Min, CheckBox_Sec, CheckBox_Day, CheckBox_Month, CheckBox_Year};
    for (int i = 0; i < 6; ++i) {
        xGrid->addWidget(units[i], 1 + i / 3, i % 3);
        // clicked comes from the user's clicks and not from setChecked, so code can set these
        // boxes without running the handler.
        connect(units[i], &QCheckBox::clicked, this, &TMainTrendiForm::CheckBox_XAxisChange);
    }
    xGrid->addWidget(new QLabel(U("Näytettävä aikaikkuna :"), xBox), 3, 0, 1, 2);
    // The window is given in whole hours, from 1 up to 1000, which is 41 days and 16 hours.
    CSpinEdit_TimeWindow = Spin(xBox, "CSpinEdit_TimeWindow", 1, 1000);
    xGrid->addWidget(CSpinEdit_TimeWindow, 3, 2);
    xGrid->addWidget(new QLabel(U("h"), xBox), 3, 3);
    RadioButton_XAuto = Named(new QRadioButton(U("Auto skaalaus"), xBox), "RadioButton_XAuto");
    RadioButton_XMan = Named(new QRadioButton(U("Man. skaalaus"), xBox), "RadioButton_XMan");
    // The X scaling pair is hidden and placed in no layout, so the user cannot change it: manual
    // stays chosen unless code changes it. Both still need xBox as parent, which makes them
    // exclusive and deletes them with the box.
    RadioButton_XMan->setChecked(true);
    RadioButton_XAuto->hide();
    RadioButton_XMan->hide();
    row->addWidget(xBox);

    auto* yBox = Named(new QGroupBox(U("Y-akseli"), panel), "GroupBoxYAxis");
    auto* yGrid = new QGridLayout(yBox);
    // Qt makes radio buttons exclusive among those with the same parent, so yBox keeps this pair
    // independent of the X pair in xBox. Neither of the two is checked here.
    RadioButton_YAuto = Named(new QRadioButton(U("Automaattinen skaalaus"), yBox), "RadioButton_YAuto");
    RadioButton_YMan = Named(new QRadioButton(U("Manuaalinen skaalaus"), yBox), "RadioButton_YMan");
    yGrid->addWidget(RadioButton_YAuto, 0, 0, 1, 2);
    yGrid->addWidget(RadioButton_YMan, 1, 0, 1, 2);
    yGrid->addWidget(new QLabel(U("Min:"), yBox), 2, 0);
    // The limits take the full int range, so negative values are allowed and both boxes start at
    // 0. Only whole numbers can be entered.
    CSpinEdit_MinY = Spin(yBox, "CSpinEdit_MinY", INT_MIN, INT_MAX);
    yGrid->addWidget(CSpinEdit_MinY, 2, 1);
    yGrid->addWidget(new QLabel(U("Max:"), yBox), 3, 0);
    CSpinEdit_MaxY = Spin(yBox, "CSpinEdit_MaxY", INT_MIN, INT_MAX);
    yGrid->addWidget(CSpinEdit_MaxY, 3, 1);
    connect(RadioButton_YAuto, &QRadioButton::clicked, this, &TMainTrendiForm::RadioButton_YAutoClick);
    connect(RadioButton_YMan, &QRadioButton::clicked, this, &TMainTrendiForm::RadioButton_YAutoClick);
    // Unlike clicked above, valueChanged also fires when code calls setValue, and by default on
    // each keystroke: typing 150 over a selected value runs the handler for 1, 15 and 150. Both
    // limits share the handler, so a change to either one runs it.
    connect(CSpinEdit_MinY, &QSpinBox::valueChanged, this, &TMainTrendiForm::CSpinEdit_MinYChange);
    connect(CSpinEdit_MaxY, &QSpinBox::valueChanged, this, &TMainTrendiForm::CSpinEdit_MinYChange);
    row->addWidget(yBox);

    // The trailing stretch takes the spare width, which keeps the three groups together at the
    // left when the window grows.
    row->addStretch(1);
    return panel;
}

QWidget* TMainTrendiForm::BuildRightPanel() {
    auto* panel = Named(new QWidget(this), "Panel4");
    // With a fixed width the panel neither grows with long list texts nor takes part when the
    // window is resized; the chart column absorbs the change.
    panel->setFixedWidth(330);
    auto* col = new QVBoxLayout(panel);

    PageControl1 = Named(new QTabWidget(panel), "PageControl1");
    TabSheet1 = Named(new QWidget(PageControl1), "TabSheet1");
    auto* t1 = new QVBoxLayout(TabSheet1);
    t1->addWidget(new QLabel(U("Piirrettävät mittaukset:"), TabSheet1));
    // The three widths use 200 of the panel's 330 pixels. The fourth column needs none, because a
    // tree view stretches its last column over what is left.
    ListViewPollingPoints = ListView(TabSheet1, "ListViewPollingPoints",
                                     {U("Laite"), U("Mittaus"), U("Yks"), U("Siirto")}, {80, 100, 20});
    t1->addWidget(ListViewPollingPoints);
    PageControl1->addTab(TabSheet1, U("Mittauspisteet"));
    // This page gets neither a layout nor contents here; adding it now fixes its place as tab
    // index 1. TabSheet4 therefore has index 2 despite its number, which matters to code that
    // selects tabs by index.
    TabSheet2 = Named(new QWidget(PageControl1), "TabSheet2");
    PageControl1->addTab(TabSheet2, U("Mittausarvot"));
    TabSheet4 = Named(new QWidget(PageControl1), "TabSheet4");
    auto* t4 = new QVBoxLayout(TabSheet4);
    ListViewCursorValues = ListView(TabSheet4, "ListViewCursorValues", {U("Mittaus"), U("Arvo")}, {160, 100});
    t4->addWidget(ListViewCursorValues);
    PageControl1->addTab(TabSheet4, U("Kursoriarvot"));
    // The tabs take the spare height, so the rows below keep their natural height at the bottom of
    // the panel.
    col->addWidget(PageControl1, 1);

    auto* pollRow = new QHBoxLayout;
    pollRow->addWidget(new QLabel(U("Näytteenottoväli (s):"), panel));
    // The sampling interval runs from one second to an hour. The box starts at 1, and since
    // PollIntervalChange is connected only afterwards, this first value does not reach it.
    PollInterval = Spin(panel, "PollInterval", 1, 3600);
    pollRow->addWidget(PollInterval);
    LabelLoggingPeriod = Named(new QLabel(panel), "LabelLoggingPeriod");
    pollRow->addWidget(LabelLoggingPeriod);
    col->addLayout(pollRow);
    connect(PollInterval, &QSpinBox::valueChanged, this, &TMainTrendiForm::PollIntervalChange);

    CheckBoxSaveToFile = Named(new QCheckBox(U("Tallenna mittaukset lokitiedostoon"), panel), "CheckBoxSaveToFile");
    col->addWidget(CheckBoxSaveToFile);
    CheckBoxSaveAutomAsBitmap =
        Named(new QCheckBox(U("Tallenna kuvana automaattisesti"), panel), "CheckBoxSaveAutomAsBitmap");
    col->addWidget(CheckBoxSaveAutomAsBitmap);

    auto* buttons = new QHBoxLayout;
    ButtonOpenConnection = Named(new QPushButton(U("Avaa yhteys"), panel), "ButtonOpenConnection");
    SetTag(ButtonOpenConnection, 0);
    connect(ButtonOpenConnection, &QPushButton::clicked, this, &TMainTrendiForm::ButtonOpenConnectionClick);
    ConnectionSettings = Named(new QPushButton(U("Yhteysasetukset"), panel), "ConnectionSettings");
    connect(ConnectionSettings, &QPushButton::clicked, this, &TMainTrendiForm::ConnectionSettingsClick);
    buttons->addWidget(ButtonOpenConnection);
    buttons->addWidget(ConnectionSettings);
    col->addLayout(buttons);
    return panel;
}

void TMainTrendiForm::BuildStatusBar() {
    StatusBar1 = Named(new QStatusBar(this), "StatusBar1");
    setStatusBar(StatusBar1);
    // One entry per panel, left to right; the sum of 1150 stays below the window's start width of
    // 1187. The index is also the number in the object name and the panel argument of
    // SetStatusText.
    const int widths[6] = {100, 150, 150, 150, 300, 300};
    for (int i = 0; i < 6; ++i) {
        StatusPanels[i] = new TStatusPanel(widths[i], StatusBar1);
        StatusPanels[i]->setObjectName(QString("StatusPanel%1").arg(i));
        // Widgets added this way are hidden while the status bar shows a temporary message; those
        // added with addPermanentWidget stay visible at the right.
        StatusBar1->addWidget(StatusPanels[i]);
    }
}

// The index is not checked: panel must be 0 to 5, and BuildStatusBar must have run, as it fills
// StatusPanels.
void TMainTrendiForm::SetStatusText(int panel, const QString& text) { StatusPanels[panel]->setText(text); }


