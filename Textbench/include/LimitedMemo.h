#pragma once
// A plain-text box whose typed or pasted text stops at a length limit, as a
// memo with a maximum length does. Text the program puts in goes through
// SetProgramText, which cuts it to the limit too: a long text would only cost
// the box its layout time, and no more of it is ever sent.
#include <QPlainTextEdit>

class TLimitedMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TLimitedMemo(int maxLength, QWidget* parent = nullptr);
    int MaxLength() const { return m_MaxLength; }

    // Replaces the text with the first MaxLength characters of text.
    void SetProgramText(const QString& text);
    // Whether the box still holds a text that SetProgramText had to cut.
    bool HoldsCutText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // How many characters may still be inserted in place of the selection.
    int Room() const;
    int m_MaxLength;
    QString m_CutText;   // what the last cut left in the box; empty when nothing was cut
};
