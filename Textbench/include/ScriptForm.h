#pragma once
// The script dialog "Skriptit": the messages to send, one per line, the
// interval between steps and continuous sending; script files are opened
// and saved from its menu.
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QPlainTextEdit;
class QSpinBox;

// Lines of 5 characters or fewer stay in the script but are not sent.
constexpr std::size_t SCRIPT_SHORTEST_LINE = 6;

// The lines to send: every line longer than 5 characters, in order.
std::vector<std::string> LinesToSend(const std::vector<std::string>& lines);
// The interval in ms from the interval field: a whole number of seconds of
// at least 1, otherwise the previous interval.
int IntervalFromText(const std::string& text, int previousMs);

class TSkriptForm : public QDialog {
    Q_OBJECT
public:
    // Chooses a file to open (save false) or save (save true) starting in
    // folder; "" when the operator cancels.
    using FileChooser = std::function<QString(QWidget* parent, bool save, const QString& folder)>;

    TSkriptForm(QWidget* parent, std::string programFolder, FileChooser chooser = {});

    void LoadScript(const std::vector<std::string>& lines, int intervalMs);
    void CollectScript(std::vector<std::string>& lines, int& intervalMs, bool& continuous) const;

    void Avaa1Click();
    void Tallenna1Click();
    void Tallennanimell1Click();
    void Lopeta1Click();
    void OkClick();
    void PeruutaButtonClick();

    const std::string& FileName() const { return m_FileName; }

private:
    void SaveTo(const std::string& path);
    void CloseWithLines();

    std::string m_ProgramFolder;
    FileChooser m_Chooser;
    std::string m_FileName;
    QPlainTextEdit* m_SkriptMemo;
    QSpinBox* m_LahetysvaliEdit;
    QCheckBox* m_JatkuvaLahetysCB;
};
