#pragma once
// "Asetukset": the dialog that edits the viewer's settings record: the
// chart's back colour and point markers, the log file with its full-file and
// periodic-saving choices, the timed chart picture and the start-up choices.
// With a plug-in that handles several targets (folder mode) the log file is
// chosen as a folder, and the target names the file in it.
#include <QDialog>

#include <string>

#include "Settings.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TColorPanel;

// Creates folder with every missing parent, the top-most first; false when a
// level could not be made.
bool CreateFolderPath(const std::string& folder);

class TForm_Settings : public QDialog {
    Q_OBJECT
public:
    explicit TForm_Settings(QWidget* owner);

    void SetSettings(TSettings settings, bool multiTarget, const std::string& target, bool simulator);
    // Reads the dialog back into settings; fields the dialog does not edit stay.
    void GetSettings(TSettings& settings);

    void Button_SelectBackColorClick();
    void ButtonSelectFileClick();
    void Button1Click();
    void Button_OkClick();

    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    TColorPanel* Panel1 = nullptr;
    QPushButton* Button_SelectBackColor = nullptr;
    QCheckBox* CheckBox_SeriesPoints = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* EditSavingFile = nullptr;
    QPushButton* ButtonSelectFile = nullptr;
    QLabel* LabelFileFullOperation = nullptr;
    QComboBox* ComboBoxFileFullOperation = nullptr;
    QLabel* Label6 = nullptr;
    QComboBox* ComboBoxPeriodLog = nullptr;
    QLabel* Label2 = nullptr;
    QSpinBox* CSpinEditSavingCycle = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* EditBitmapFile = nullptr;
    QPushButton* Button1 = nullptr;
    QLabel* Label5 = nullptr;
    QSpinBox* CSpinEditBitmapSavingInterval = nullptr;
    QCheckBox* CheckBoxSaveBitmapDaily = nullptr;
    QCheckBox* AutoStartCheckBox = nullptr;
    QCheckBox* SMSSimuAutoStart = nullptr;
    QCheckBox* IgnoreConnectionSelectorCheckBox = nullptr;
    QPushButton* Button_Ok = nullptr;
    QPushButton* Button_Cancel = nullptr;

private:
    void BuildLayout();
    // The folder the log file goes into.
    std::string LogFolder() const;

    TSettings m_Settings;
    bool m_MultiTarget = false;
    std::string m_Target;
    // The file dialog's filter, shared by both browse buttons as one dialog's would be.
    QString m_OpenFilter;
};
