#pragma once
// The progress window shown while a log file is read: a borderless window
// centred on its owner, with a text and a bar from 0 to 100.
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class TForm_Message : public QDialog {
    Q_OBJECT
public:
    explicit TForm_Message(QWidget* owner);

    // Shows the window centred on its owner and lets pending events run.
    void ShowCentred();
    void SetProgress(int percent);

    QLabel* Label_Info = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Button_OK = nullptr;

public slots:
    void Button_OKClick();
};
