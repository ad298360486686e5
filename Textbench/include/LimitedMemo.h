#pragma once
// A plain-text box whose typed or pasted text stops at a length limit, as a
// memo with a maximum length does; text set by the program is not limited.
#include <QPlainTextEdit>

class TLimitedMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TLimitedMemo(int maxLength, QWidget* parent = nullptr);
    int MaxLength() const { return m_MaxLength; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // How many characters may still be inserted in place of the selection.
    int Room() const;
    int m_MaxLength;
};
