#pragma once
// The dialog in which the operator picks one of several connection plug-ins.
#include <QDialog>

class QCheckBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class TFormOnlineConnectionSelector : public QDialog {
    Q_OBJECT
public:
    explicit TFormOnlineConnectionSelector(QWidget* owner);

    QListWidget* ListBoxConnections = nullptr;
    QPushButton* ButtonOK = nullptr;
    QCheckBox* IgnoreDllSelectorCheckBox = nullptr;

public slots:
    void ButtonOKClick();
    void ListBoxConnectionsDblClick(QListWidgetItem* item);
};
