#pragma once
// The About box of the help menu.
#include <QDialog>

class QLabel;
class QPushButton;

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* owner);

    QLabel* Label5 = nullptr;          // the maker's web address, a link
    QPushButton* OkButton = nullptr;

    // The maker's web page; opened with the desktop's default handler.
    static QString MakerUrl();
    static QString MakerNotice();

public slots:
    void Label5Click();
};
