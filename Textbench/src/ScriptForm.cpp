/*
 * Lets the user write, open and save a script of messages, one per line, with a sending interval
 * and a choice of continuous sending. The caller fills the dialog with LoadScript, runs it, and on
 * acceptance takes the result with CollectScript. Lines that are too short are left out only at
 * that point, so the editor and the saved files keep them. The interval is shown in seconds but
 * passed in and out in milliseconds.
 */
#include "ScriptForm.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <fstream>

#include "platform/Convert.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"

namespace {

const QString kFilter = QStringLiteral("Skripti tiedostot (*.skript);;All files (*.*)");
// The upper limit for both the spin box and IntervalFromText. 86400 seconds make 86,400,000 ms,
// which still fits in an int.
constexpr int kLongestInterval = 24 * 60 * 60;   // seconds

QString Q(const std::string& s) { return QString::fromStdString(s); }

// An empty text gives no lines at all, where split alone would give one empty line. A trailing
// line break does give a last empty line: "a\n" becomes "a" and "".
std::vector<std::string> SplitLines(const QString& text) {
    std::vector<std::string> lines;
    if (text.isEmpty()) return lines;
    for (const QString& line : text.split(u'\n')) lines.push_back(line.toStdString());
    return lines;
}

// The file dialogs return an empty path when the user cancels, and both callers take an empty path
// as "do nothing". A chooser passed to the constructor has to do the same.
TSkriptForm::FileChooser DefaultChooser() {
    return [](QWidget* parent, bool save, const QString& folder) {
        return save ? QFileDialog::getSaveFileName(parent, QString(), folder, kFilter)
                    : QFileDialog::getOpenFileName(parent, QString(), folder, kFilter);
    };
}

}  // namespace

// Length is counted on the QString and not on the UTF-8 bytes, so "ä" counts as one character and
// not two. The order of the remaining lines is kept.
std::vector<std::string> LinesToSend(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& line : lines)
        if (QString::fromStdString(line).size() >= static_cast<qsizetype>(SCRIPT_SHORTEST_LINE)) out.push_back(line);
    return out;
}

// Turns seconds into milliseconds: "5" gives 5000. Text that is not a number, and values outside
// the range such as "0" or "86401", give previousMs back unchanged. The range test comes before
// the multiplication, so the product cannot overflow.
int IntervalFromText(const std::string& text, int previousMs) {
    const std::optional<int> seconds = platform::TryStrToInt(text);
    if (!seconds || *seconds < 1 || *seconds > kLongestInterval) return previousMs;
    return *seconds * 1000;
}

// The program folder is where both the open and the save dialog start. An empty chooser is
// replaced by the Qt file dialogs. The widgets get the dialog as their parent, directly or through
// the layout, and are deleted with it.
TSkriptForm::TSkriptForm(QWidget* parent, std::string programFolder, FileChooser chooser)
    : QDialog(parent), m_ProgramFolder(std::move(programFolder)),
      m_Chooser(chooser ? std::move(chooser) : DefaultChooser()) {
    setObjectName(QStringLiteral("SkriptForm"));
    setWindowTitle(QStringLiteral("Skriptit"));

    auto* menuBar = new QMenuBar(this);
    QMenu* file = menuBar->addMenu(QStringLiteral("Tiedosto"));
    file->addAction(QStringLiteral("Avaa"), this, &TSkriptForm::Avaa1Click)->setObjectName("Avaa1");
    file->addAction(QStringLiteral("Tallenna"), this, &TSkriptForm::Tallenna1Click)->setObjectName("Tallenna1");
    file->addAction(QStringLiteral("Tallenna nimellä"), this, &TSkriptForm::Tallennanimell1Click)
        ->setObjectName("Tallennanimell1");
    file->addAction(QStringLiteral("Sulje"), this, &TSkriptForm::Lopeta1Click)->setObjectName("Lopeta1");

    m_SkriptMemo = new QPlainTextEdit(this);
    m_SkriptMemo->setObjectName(QStringLiteral("SkriptMemo"));
    m_SkriptMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_SkriptMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_SkriptMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    m_LahetysvaliEdit = new QSpinBox(this);
    m_LahetysvaliEdit->setObjectName(QStringLiteral("LahetysvaliEdit"));
    // The spin box clamps later setValue calls to this range, including the one in LoadScript.
    m_LahetysvaliEdit->setRange(1, kLongestInterval);
    m_LahetysvaliEdit->setValue(5);
    m_JatkuvaLahetysCB = new QCheckBox(QStringLiteral("Jatkuva lähetys"), this);
    m_JatkuvaLahetysCB->setObjectName(QStringLiteral("JatkuvaLahetysCB"));
    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("Ok"));
    auto* cancel = new QPushButton(QStringLiteral("Peruuta"), this);
    cancel->setObjectName(QStringLiteral("PeruutaButton"));
    connect(ok, &QPushButton::clicked, this, &TSkriptForm::OkClick);
    connect(cancel, &QPushButton::clicked, this, &TSkriptForm::PeruutaButtonClick);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addWidget(new QLabel(QStringLiteral("Laitteelle lähetettävät viestit (kirjoita yksi viesti per rivi):"), this));
    layout->addWidget(m_SkriptMemo, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Lähetysväli (s):"), this));
    row->addWidget(m_LahetysvaliEdit);
    row->addWidget(m_JatkuvaLahetysCB);
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    resize(520, 400);
}

void TSkriptForm::LoadScript(const std::vector<std::string>& lines, int intervalMs) {
    m_SkriptMemo->clear();
    for (const auto& line : lines) m_SkriptMemo->appendPlainText(Q(line));
    // Whole seconds only: 1500 ms is shown as 1, and anything under 1000 ms becomes 0, which the
    // spin box raises to 1.
    m_LahetysvaliEdit->setValue(intervalMs / 1000);
}

// intervalMs is read as well as written: its value on entry is what remains if the field holds no
// usable number.
void TSkriptForm::CollectScript(std::vector<std::string>& lines, int& intervalMs, bool& continuous) const {
    lines = LinesToSend(SplitLines(m_SkriptMemo->toPlainText()));
    intervalMs = IntervalFromText(m_LahetysvaliEdit->cleanText().toStdString(), intervalMs);
    continuous = m_JatkuvaLahetysCB->isChecked();
}

void TSkriptForm::Avaa1Click() {
    const QString path = m_Chooser(this, false, Q(m_ProgramFolder));
    if (path.isEmpty()) return;
    std::string text;
    if (!platform::ReadTextFile(path.toStdString(), text)) {
        platform::ShowMessageBox({"Cannot open file \"" + path.toStdString() + "\".", "", platform::MsgButtons::Ok,
                                  platform::MsgIcon::Error});
        return;
    }
    QString lines = Q(text);
    lines.remove(u'\r');
    // SaveTo ends every line with a line break, so one is dropped here. A file holding "a" and "b"
    // then shows two lines, not three, and does not grow by an empty line with each open and save.
    if (lines.endsWith(u'\n')) lines.chop(1);
    m_SkriptMemo->setPlainText(lines);
    // Stored only after a successful read; a cancelled or failed open leaves the earlier text and
    // file name in place.
    m_FileName = path.toStdString();
}

void TSkriptForm::Tallennanimell1Click() {
    QString path = m_Chooser(this, true, Q(m_ProgramFolder));
    if (path.isEmpty()) return;
    // A typed name "test" becomes "test.skript"; a name that already contains the extension stays
    // as it is.
    if (!path.contains(QStringLiteral(".skript"))) path += QStringLiteral(".skript");
    m_FileName = path.toStdString();
    SaveTo(m_FileName);
}

// Asks for a name only while none is known from an earlier open or save.
void TSkriptForm::Tallenna1Click() {
    if (m_FileName.empty()) Tallennanimell1Click();
    else SaveTo(m_FileName);
}

void TSkriptForm::SaveTo(const std::string& path) {
    // Plain 8-bit text with CR LF, as the files of other tools are.
    std::string content;
    for (const auto& line : SplitLines(m_SkriptMemo->toPlainText())) content += platform::Utf8ToLatin1(line) + "\r\n";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    // Closing writes out the buffered data, so the test after it also catches errors that appear
    // only then, such as a full disk.
    out.close();
    if (!out) {
        platform::ShowMessageBox({"Cannot create file \"" + path + "\".", "", platform::MsgButtons::Ok,
                                  platform::MsgIcon::Error});
    }
}

// Ok and the menu's Sulje both end here. With any text in the editor the dialog is accepted, even
// if no line is long enough to send; an empty editor counts as a cancel.
void TSkriptForm::CloseWithLines() {
    if (m_SkriptMemo->toPlainText().isEmpty()) reject();
    else accept();
}

void TSkriptForm::OkClick() { CloseWithLines(); }
void TSkriptForm::Lopeta1Click() { CloseWithLines(); }
void TSkriptForm::PeruutaButtonClick() { reject(); }
