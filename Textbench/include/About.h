#pragma once
// The simulator's About box: a picture over the whole box, the version, the
// maker's notice and web address.
#include <QDialog>

class QLabel;
class QPushButton;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* owner);

    QLabel* VerLabel = nullptr;
    QLabel* Label1 = nullptr;       // the maker's web address, a link
    QPushButton* OKButton = nullptr;

    static QString MakerUrl();
    static QString MakerNotice();

public slots:
    void Label1Click();

};
