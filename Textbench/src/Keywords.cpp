#include "Keywords.h"

#include <QAction>
#include <QComboBox>
#include <QLocale>
#include <QSignalBlocker>
#include <QString>
#include <QWidget>

#include "LimitedMemo.h"
#include "MessageView.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"

namespace {

const QString kPrompt = QStringLiteral("Avainsanat:");

bool ContainsAny(const std::string& text, std::initializer_list<const char*> parts) {
    for (const char* p : parts)
        if (text.find(p) != std::string::npos) return true;
    return false;
}

bool EqualsAny(const std::string& text, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (text == w) return true;
    return false;
}

// A final line break adds no empty line, but blank lines inside stay: "A\r\n\nB" gives A, an empty
// line and B.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The list, nothing picked, and the prompt in place of a keyword.
void Fill(QComboBox* box, const std::vector<std::string>& keywords) {
    // Clearing and filling would otherwise signal index and text changes to whoever listens to the
    // box.
    QSignalBlocker quiet(box);
    box->clear();
    for (const auto& k : keywords) box->addItem(QString::fromStdString(k));
    box->setCurrentIndex(-1);
    box->setPlaceholderText(kPrompt);
    if (box->isEditable()) box->setEditText(kPrompt);
}

}  // namespace

// The index ties a set to its menu item, and set 0 is the one that gets the first model's rules.
const std::array<TKeywordSet, KEYWORD_SET_COUNT>& KeywordSets() {
    static const std::array<TKeywordSet, KEYWORD_SET_COUNT> sets{{
        {"QM8502", "QM-850", "QM-850 keywords.txt"},
        {"QM3802", "QM-380", "QM-380 keywords.txt"},
        {"QM2702", "QM-270", "QM-270 keywords.txt"},
    }};
    return sets;
}

const std::vector<std::string>& BuiltInKeywords() {
    static const std::vector<std::string> list{
        "YLEISTIEDOT", "KELLONAIKA",    "LAITTEET",       "TOIMINNOT",  "OHJELMOINTI", "MITTAUKSET",
        "ASETUSARVOT", "TILATIETO",     "HÄLYTYKSET",     "HÄL.NUMEROT", "AIKAOHJAUKSET",
        "VIIKKO-OHJELMA", "OHJAUSTAPA", "EP-OHJELMA",     "POIK.KALENTERI", "SUOJAUS"};
    return list;
}

std::string BuildKeywordMessage(const std::string& keyword, const std::string& deviceId,
                                const std::string& serviceCode, bool firstModelRules,
                                const std::function<std::optional<std::string>()>& askProgramNumber) {
    std::string message = deviceId + " ";
    if (!firstModelRules) return message + keyword;
    // Matches parts of the keyword: VIIKKO-OHJELMA contains OHJEL and gets the service code,
    // OHJAUSTAPA matches none and goes without.
    if (ContainsAny(keyword, {"ASET", "OHJEL", "HÄL.N", "SUOJ"})) message += serviceCode + " ";
    message += keyword;
    if (EqualsAny(keyword, {"VIIKKO-OHJELMA", "EP-OHJELMA", "POIK.KALENTERI", "OHJAUSTAPA"})) {
        // The user may type the Q as well: "q5" gives " Qq5", in upper case " QQ5", and one Q is
        // removed, leaving " Q5". No answer leaves a bare Q.
        message += " Q" + askProgramNumber().value_or("");
        QString upper = QLocale().toUpper(QString::fromStdString(message));
        const qsizetype qq = upper.indexOf(QStringLiteral("QQ"));
        if (qq >= 0) upper.remove(qq, 1);
        message = upper.toStdString();
    }
    return message;
}

TKeywords::TKeywords(TKeywordControls controls, TKeywordHooks hooks)
    : m_Controls(controls), m_Hooks(std::move(hooks)) {
    QComboBox* box = m_Controls.keywordsCB;
    Fill(box, BuiltInKeywords());
    for (int i = 0; i < KEYWORD_SET_COUNT; ++i) {
        QAction* item = m_Controls.setItems[i];
        item->setCheckable(true);
        QObject::connect(item, &QAction::triggered, box, [this, i] { LoadSet(i); });
    }
    // The built-in list goes with the first set's rules until another file is loaded.
    Mark(0);
    QObject::connect(box, &QComboBox::activated, box, [this] { KeywordsCBClick(); });
}

bool TKeywords::LoadSet(int index) {
    const TKeywordSet& set = KeywordSets().at(index);
    std::string text;
    // Read before anything changes: without the file, the old list and mark stay in force.
    if (!platform::ReadTextFile(m_Hooks.programFolder + "/" + set.fileName, text)) {
        platform::ShowMessageBox({std::string("Tiedostoa '") + set.fileName + "' ei löydy", "Virhe",
                                  platform::MsgButtons::Ok});
        Mark(m_Marked);   // a clicked item has toggled itself
        return false;
    }
    Fill(m_Controls.keywordsCB, Lines(text));
    Mark(index);
    return true;
}

void TKeywords::Mark(int index) {
    m_Marked = index;
    // setChecked does not emit triggered, so marking an item does not load its set again.
    for (int i = 0; i < KEYWORD_SET_COUNT; ++i) m_Controls.setItems[i]->setChecked(i == index);
}

void TKeywords::KeywordsCBClick() {
    m_Controls.txMessageMemo->clear();
    const std::string keyword = m_Controls.keywordsCB->currentText().toStdString();
    const std::string message = BuildKeywordMessage(keyword, m_Hooks.deviceId(), m_Hooks.serviceCode(),
                                                    m_Marked == 0, m_Hooks.askProgramNumber);
    m_Controls.txMessageMemo->SetProgramText(QString::fromStdString(message));
    TMessageView::SelectMemoText(m_Controls.txMessageMemo, false);
    m_Controls.sendButton->setFocus();
    m_Hooks.send();
}
