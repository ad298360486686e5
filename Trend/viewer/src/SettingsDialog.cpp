/*
 * Shows the program settings for editing and makes the folders they name. The caller passes the
 * current values to SetSettings, which converts them to what the widgets show, and GetSettings
 * converts the widgets back into a settings object. In multi-target mode the log field holds a
 * folder and the file name is built from the target; otherwise it holds the whole file path. The
 * browse buttons change just the edits, and OK creates missing folders before it accepts.
 */
#include "SettingsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "DialogParts.h"
#include "platform/Files.h"
#include "platform/FormHelpers.h"

namespace {

using platform::Named;
using platform::U;

// The error_code overload keeps is_directory from throwing, so a path that cannot be examined
// simply counts as missing. A plain file of that name gives false too.
bool FolderExists(const std::string& folder) {
    std::error_code ec;
    return !folder.empty() && std::filesystem::is_directory(folder, ec);
}

// The folder part with its final "/" ("" when the text has none).
std::string FolderWithSeparator(const std::string& path) {
    // "/data/logs/a.otr" gives "/data/logs/", and "a.otr" gives an empty text.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Where the browse dialogs start: the given folder when it exists, else the
// temporary folder.
QString StartFolder(const std::string& folder) { return U(FolderExists(folder) ? folder : platform::TempFolder()); }

// Reads the edit rather than m_Settings, so a path that was typed but not yet accepted already
// counts.
std::string FolderOfFile(const QLineEdit* edit) { return platform::ExtractFileDir(edit->text().toStdString()); }

// The result of CreateFolderPath is dropped on purpose; an empty folder means there is nothing to
// make.
void CreateMissingFolder(const std::string& folder) {
    if (!folder.empty() && !FolderExists(folder)) CreateFolderPath(folder);
}

std::string LowerCase(std::string s) {
    // The parameter is unsigned char because tolower is undefined for negative values, which the
    // bytes of UTF-8 letters such as "ä" can have as plain char.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

// Makes a folder together with its missing parents and returns false at the first one that cannot
// be made. Folders made before that point stay. An empty name succeeds without doing anything.
bool CreateFolderPath(const std::string& folder) {
    // The folder, its folder part, that one's, ... until a part repeats
    // (the root is its own folder part, a relative name ends in "").
    std::vector<std::string> chain;
    // For "/a/b/c" the chain becomes "/a/b/c", "/a/b", "/a", "/". The next part is "/" again,
    // which is already in the chain and ends the loop.
    for (std::string f = folder; std::find(chain.begin(), chain.end(), f) == chain.end();
         f = platform::ExtractFileDir(f))
        chain.push_back(f);
    // Walks the chain backwards, because create_directory makes one level at a time and needs the
    // parent to exist.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (it->empty() || FolderExists(*it)) continue;
        std::error_code ec;
        // create_directory also returns false when the folder is already there, so the second look
        // accepts one that something else made in the meantime.
        if (!std::filesystem::create_directory(*it, ec) && !FolderExists(*it)) return false;
    }
    return true;
}

// Builds the widgets without values; SetSettings has to run before the dialog shows real settings.
TForm_Settings::TForm_Settings(QWidget* owner) : QDialog(owner) {
    setObjectName("Form_Settings");
    setWindowTitle(U("Asetukset"));
    BuildLayout();
}

void TForm_Settings::BuildLayout() {
    auto* outer = new QVBoxLayout(this);

    GroupBox1 = Named(new QGroupBox(U("Kaavio"), this), "GroupBox1");
    auto* chart = new QGridLayout(GroupBox1);
    Label1 = Named(new QLabel(U("Taustaväri:"), GroupBox1), "Label1");
    Panel1 = Named(new TColorPanel(GroupBox1), "Panel1");
    Panel1->setFixedSize(41, 25);
    Button_SelectBackColor = Named(new QPushButton(U("Valitse"), GroupBox1), "Button_SelectBackColor");
    CheckBox_SeriesPoints = Named(new QCheckBox(U("Mittauspisteet merkitty"), GroupBox1), "CheckBox_SeriesPoints");
    chart->addWidget(Label1, 0, 0);
    chart->addWidget(Panel1, 0, 1);
    chart->addWidget(Button_SelectBackColor, 0, 2);
    chart->addWidget(CheckBox_SeriesPoints, 1, 0, 1, 3);
    chart->setColumnStretch(3, 1);
    outer->addWidget(GroupBox1);

    GroupBox2 = Named(new QGroupBox(U("Loki"), this), "GroupBox2");
    auto* log = new QGridLayout(GroupBox2);
    Label3 = Named(new QLabel(U("Tiedosto"), GroupBox2), "Label3");
    EditSavingFile = Named(new QLineEdit(GroupBox2), "EditSavingFile");
    EditSavingFile->setMinimumWidth(260);
    ButtonSelectFile = Named(new QPushButton(U("Selaa"), GroupBox2), "ButtonSelectFile");
    LabelFileFullOperation =
        Named(new QLabel(U("Kun tiedostossa on maksimimäärä pisteitä"), GroupBox2), "LabelFileFullOperation");
    ComboBoxFileFullOperation = Named(new QComboBox(GroupBox2), "ComboBoxFileFullOperation");
    // The item order is the stored value: logFileFullOperation holds the index, so 0 removes the
    // oldest measurements and 1 saves a copy and empties the log. Reordering the items would
    // change the meaning of saved settings.
    ComboBoxFileFullOperation->addItems({U("Poista vanhimpia mittauksia"), U("Tallenna kopio ja tyhjennä lokitiedosto")});
    Label6 = Named(new QLabel(U("Aikajaksoinen lokitalletus"), GroupBox2), "Label6");
    ComboBoxPeriodLog = Named(new QComboBox(GroupBox2), "ComboBoxPeriodLog");
    // PeriodLogSaving is stored as the index in this list: 0 is off, 1 daily, 2 weekly and 3
    // monthly.
    ComboBoxPeriodLog->addItems({U("Ei käytössä"), U("Päiväkohtainen talletus"), U("Viikkokohtainen talletus"),
                                 U("Kuukausikohtainen talletus")});
    Label2 = Named(new QLabel(U("Talletusväli (min):"), GroupBox2), "Label2");
    CSpinEditSavingCycle = Named(new QSpinBox(GroupBox2), "CSpinEditSavingCycle");
    CSpinEditSavingCycle->setRange(1, 60);
    // The saving interval is hidden from the user, yet SetSettings and GetSettings still pass the
    // value through the spin box, so its limits of 1 to 60 minutes apply.
    Label2->hide();
    CSpinEditSavingCycle->hide();
    log->addWidget(Label3, 0, 0);
    log->addWidget(EditSavingFile, 0, 1);
    log->addWidget(ButtonSelectFile, 0, 2);
    log->addWidget(LabelFileFullOperation, 1, 0, 1, 3);
    log->addWidget(ComboBoxFileFullOperation, 2, 0, 1, 3);
    log->addWidget(Label6, 3, 0, 1, 3);
    log->addWidget(ComboBoxPeriodLog, 4, 0, 1, 3);
    log->addWidget(Label2, 5, 0);
    log->addWidget(CSpinEditSavingCycle, 5, 1);
    log->setColumnStretch(1, 1);
    outer->addWidget(GroupBox2);

    GroupBox3 = Named(new QGroupBox(U("Kuvan automaattinen talletus"), this), "GroupBox3");
    auto* picture = new QGridLayout(GroupBox3);
    Label4 = Named(new QLabel(U("Tiedosto"), GroupBox3), "Label4");
    EditBitmapFile = Named(new QLineEdit(GroupBox3), "EditBitmapFile");
    Button1 = Named(new QPushButton(U("Selaa"), GroupBox3), "Button1");
    Label5 = Named(new QLabel(U("Talletusväli (min):"), GroupBox3), "Label5");
    CSpinEditBitmapSavingInterval = Named(new QSpinBox(GroupBox3), "CSpinEditBitmapSavingInterval");
    CSpinEditBitmapSavingInterval->setRange(1, 300);
    CheckBoxSaveBitmapDaily = Named(new QCheckBox(U("Tallenna kuva vuorokauden vaihtuessa aikaleimalla"), GroupBox3),
                                    "CheckBoxSaveBitmapDaily");
    picture->addWidget(Label4, 0, 0);
    picture->addWidget(EditBitmapFile, 0, 1, 1, 2);
    picture->addWidget(Button1, 0, 3);
    picture->addWidget(Label5, 1, 0);
    picture->addWidget(CSpinEditBitmapSavingInterval, 1, 1);
    picture->addWidget(CheckBoxSaveBitmapDaily, 2, 0, 1, 4);
    picture->setColumnStretch(2, 1);
    outer->addWidget(GroupBox3);

    AutoStartCheckBox = Named(new QCheckBox(U("Automaattinen käynnistys"), this), "AutoStartCheckBox");
    SMSSimuAutoStart = Named(new QCheckBox(U("SMS simulaattorin autom. käynnistys"), this), "SMSSimuAutoStart");
    IgnoreConnectionSelectorCheckBox = Named(new QCheckBox(U("Kysy yhteysmuotoa ohjelman käynnistyessä"), this),
                                             "IgnoreConnectionSelectorCheckBox");
    outer->addWidget(AutoStartCheckBox);
    outer->addWidget(SMSSimuAutoStart);
    outer->addWidget(IgnoreConnectionSelectorCheckBox);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button_Ok = Named(new QPushButton(U("OK"), this), "Button_Ok");
    Button_Ok->setDefault(true);
    Button_Cancel = Named(new QPushButton(U("Peruuta"), this), "Button_Cancel");
    buttons->addWidget(Button_Ok);
    buttons->addWidget(Button_Cancel);
    outer->addLayout(buttons);

    connect(Button_SelectBackColor, &QPushButton::clicked, this, &TForm_Settings::Button_SelectBackColorClick);
    connect(ButtonSelectFile, &QPushButton::clicked, this, &TForm_Settings::ButtonSelectFileClick);
    connect(Button1, &QPushButton::clicked, this, &TForm_Settings::Button1Click);
    connect(Button_Ok, &QPushButton::clicked, this, &TForm_Settings::Button_OkClick);
    connect(Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Loads the widgets and remembers the mode and target, which GetSettings and the browse button
// depend on later. In multi-target mode the stored path is cut down to its folder, since
// GetSettings puts the file name back.
void TForm_Settings::SetSettings(TSettings settings, bool multiTarget, const std::string& target, bool simulator) {
    m_Settings = std::move(settings);
    m_MultiTarget = multiTarget;
    m_Target = target;
    if (m_MultiTarget) Label3->setText(U("Kansio"));
    Panel1->SetColor(m_Settings.DrawingBackColor);
    CheckBox_SeriesPoints->setChecked(m_Settings.SeriesPoints);
    EditSavingFile->setText(U(m_MultiTarget ? FolderWithSeparator(m_Settings.SavingFile) : m_Settings.SavingFile));
    // Intervals are stored in seconds and shown in whole minutes: 300 shows 5, while 90 shows 1
    // and is written back as 60. Less than a minute gives 0, which the spin box raises to 1.
    CSpinEditSavingCycle->setValue(m_Settings.SavingInterval / 60);
    CSpinEditBitmapSavingInterval->setValue(m_Settings.BitmapSavingInterval / 60);
    EditBitmapFile->setText(U(m_Settings.BitmapFile));
    ComboBoxFileFullOperation->setCurrentIndex(m_Settings.logFileFullOperation);
    ComboBoxPeriodLog->setCurrentIndex(m_Settings.PeriodLogSaving);
    AutoStartCheckBox->setChecked(m_Settings.AutoStart);
    // The box asks the opposite of the setting: ticked means that the connection type is asked for
    // at start, so the value is inverted here and again in GetSettings.
    IgnoreConnectionSelectorCheckBox->setChecked(!m_Settings.IgnoreConnectionSelector);
    // The box is hidden without the simulator but still loaded, so GetSettings returns the stored
    // value unchanged.
    SMSSimuAutoStart->setVisible(simulator);
    SMSSimuAutoStart->setChecked(m_Settings.TextbenchAutoStart);
    CheckBoxSaveBitmapDaily->setChecked(m_Settings.SaveBitmapDaily);
}

// Writes just the members this dialog edits, so the caller's other members keep their values.
// Empty path fields get defaults in the temporary folder, and these are put into the edits too, so
// that the screen and the settings agree.
void TForm_Settings::GetSettings(TSettings& settings) {
    settings.DrawingBackColor = Panel1->Color();
    settings.SeriesPoints = CheckBox_SeriesPoints->isChecked();

    if (EditSavingFile->text().isEmpty())
        // A folder is asked for in folder mode; the file name comes from the target.
        EditSavingFile->setText(U(m_MultiTarget ? platform::TempFolder()
                                                : platform::JoinPath(platform::TempFolder(), "TrendLog.otr")));
    // Read after the default was filled in, so the text is never the user's empty entry.
    const std::string savingText = EditSavingFile->text().toStdString();
    // The edit shows the folder with its final "/"; the file goes straight into it.
    const bool endsInSeparator = !savingText.empty() && savingText.back() == '/';
    // With target "T1" both "/data" and "/data/" give "/data/T1.otr". In single-file mode the text
    // is used as it stands.
    settings.SavingFile =
        m_MultiTarget ? savingText + (endsInSeparator ? "" : "/") + m_Target + ".otr" : savingText;
    settings.SavingInterval = CSpinEditSavingCycle->value() * 60;

    // The test ignores case: "kuva" becomes "kuva.jpg", while "Kuva.JPG" is left alone.
    if (EditBitmapFile->text().isEmpty())
        EditBitmapFile->setText(U(platform::JoinPath(platform::TempFolder(), "Trend.jpg")));
    else if (LowerCase(EditBitmapFile->text().toStdString()).find(".jpg") == std::string::npos)
        EditBitmapFile->setText(EditBitmapFile->text() + ".jpg");
    settings.AutoStart = AutoStartCheckBox->isChecked();
    settings.BitmapFile = EditBitmapFile->text().toStdString();
    settings.BitmapSavingInterval = CSpinEditBitmapSavingInterval->value() * 60;

    // A list without a selection (a value the lists do not offer) keeps the value.
    if (ComboBoxFileFullOperation->currentIndex() >= 0)
        settings.logFileFullOperation = static_cast<std::uint8_t>(ComboBoxFileFullOperation->currentIndex());
    if (ComboBoxPeriodLog->currentIndex() >= 0)
        settings.PeriodLogSaving = static_cast<std::uint8_t>(ComboBoxPeriodLog->currentIndex());

    settings.IgnoreConnectionSelector = !IgnoreConnectionSelectorCheckBox->isChecked();
    settings.TextbenchAutoStart = SMSSimuAutoStart->isChecked();
    settings.SaveBitmapDaily = CheckBoxSaveBitmapDaily->isChecked();
}

void TForm_Settings::Button_SelectBackColorClick() {
    if (auto c = DialogChoices().color(this, Panel1->palette().color(QPalette::Window))) Panel1->SetColor(ToTColor(*c));
}

// Asks for a folder in multi-target mode and for a file otherwise, starting in both cases from the
// folder now in the edit. Cancelling returns no value and leaves the edit alone.
void TForm_Settings::ButtonSelectFileClick() {
    const std::optional<QString> chosen = m_MultiTarget
                                              ? DialogChoices().folder(this, StartFolder(LogFolder()))
                                              : DialogChoices().file(this, StartFolder(LogFolder()), m_OpenFilter);
    if (chosen) EditSavingFile->setText(*chosen);
}

// Starts from the folder of the picture path now in the edit; cancelling keeps that path.
void TForm_Settings::Button1Click() {
    m_OpenFilter = U("Jpg files (*.jpg)|*.jpg");
    if (auto chosen = DialogChoices().file(this, StartFolder(FolderOfFile(EditBitmapFile)), m_OpenFilter))
        EditBitmapFile->setText(*chosen);
}

// Gives the folder the log goes into, whichever mode the edit is in. ButtonSelectFileClick starts
// browsing there and Button_OkClick creates it.
std::string TForm_Settings::LogFolder() const {
    if (!m_MultiTarget) return FolderOfFile(EditSavingFile);
    // In folder mode the edit holds the folder itself, with or without its final "/".
    std::string folder = EditSavingFile->text().toStdString();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // "/data//" has come down to "/data" here, while "/" keeps its only character and stays the
    // root.
    return folder;
}

// Creates the folders before accept closes the dialog, so they are in place when the caller goes
// on to use the paths. An empty edit creates nothing; GetSettings supplies its default.
void TForm_Settings::Button_OkClick() {
    // A folder that cannot be made is not reported here: opening the log
    // or writing the picture reports its own failure later.
    CreateMissingFolder(LogFolder());
    CreateMissingFolder(FolderOfFile(EditBitmapFile));
    accept();
}
