// "Asetukset": the settings dialog on its own (filling, reading back, the
// browse and colour buttons, the folders OK makes) and from the main window.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

#include "DialogStubs.h"
#include "SettingsDialog.h"
#include "ViewerFixture.h"
#include "platform/Files.h"
#include "qcustomplot.h"

namespace {

namespace fs = std::filesystem;

// The values are picked to show conversions. 90 seconds is not a whole number of minutes, the
// colour has three different bytes so that swapped red and blue would show, and the picture
// already ends in ".jpg", so its name passes through unchanged. Tests that need other file names
// change them in their own copy.
TSettings SomeSettings() {
    TSettings s;
    s.DrawingBackColor = 0x123456;
    s.SeriesPoints = true;
    s.SavingFile = "/data/logs/site.otr";
    s.logFileFromCommandLine = true;
    s.SavingInterval = 90;
    s.BitmapFile = "/data/pics/trend.jpg";
    s.BitmapSavingInterval = 600;
    s.MaxSize = 7;
    s.logFileFullOperation = 1;
    s.PeriodLogSaving = 2;
    s.AutoStart = true;
    s.TextbenchAutoStart = true;
    s.MaxCountOfLines = 15;
    s.ConnectionName = "Tarvix RS232";
    s.IgnoreConnectionSelector = true;
    s.SaveBitmapDaily = true;
    return s;
}

// Works on the dialog alone, with no main window. SetSettings fills the controls and GetSettings
// reads them back, so each test calls them in that order. The dialog is never shown here: its
// buttons are clicked in code, and the colour, file and folder choices are answered by m_Stubs.
class SettingsDialogTest : public ViewerTest {
protected:
    TForm_Settings m_Dialog{nullptr};
    DialogStubs m_Stubs;
};

TEST_F(SettingsDialogTest, FillsTheControlsAndReadsThemBack) {
    // The arguments after the settings are folder mode, the target's name for the log file, and
    // whether the simulator's start box is offered.
    m_Dialog.SetSettings(SomeSettings(), false, "", true);
    EXPECT_EQ(m_Dialog.windowTitle(), QString("Asetukset"));
    EXPECT_EQ(m_Dialog.Label3->text(), QString("Tiedosto"));
    EXPECT_EQ(m_Dialog.Panel1->Color(), 0x123456);
    EXPECT_TRUE(m_Dialog.CheckBox_SeriesPoints->isChecked());
    EXPECT_EQ(m_Dialog.EditSavingFile->text(), QString("/data/logs/site.otr"));
    // The control counts whole minutes: 90 / 60 is cut to 1.
    EXPECT_EQ(m_Dialog.CSpinEditSavingCycle->value(), 1);            // 90 s
    EXPECT_EQ(m_Dialog.CSpinEditBitmapSavingInterval->value(), 10);  // 600 s
    EXPECT_EQ(m_Dialog.ComboBoxFileFullOperation->currentText(), QString::fromUtf8("Tallenna kopio ja tyhjennä lokitiedosto"));
    EXPECT_EQ(m_Dialog.ComboBoxPeriodLog->currentText(), QString("Viikkokohtainen talletus"));
    // The box means the opposite of the setting: true is shown as unchecked, and checking it below
    // gives false.
    EXPECT_FALSE(m_Dialog.IgnoreConnectionSelectorCheckBox->isChecked());
    // isHidden tells whether the control itself was hidden; isVisible would be false for every
    // control of a dialog that is not shown.
    EXPECT_FALSE(m_Dialog.SMSSimuAutoStart->isHidden());
    EXPECT_TRUE(m_Dialog.SMSSimuAutoStart->isChecked());
    EXPECT_TRUE(m_Dialog.CSpinEditSavingCycle->isHidden());

    m_Dialog.AutoStartCheckBox->setChecked(false);
    m_Dialog.IgnoreConnectionSelectorCheckBox->setChecked(true);
    m_Dialog.ComboBoxPeriodLog->setCurrentIndex(3);
    // Filled with values of its own, because GetSettings writes into the settings it is given and
    // must leave alone the fields that the dialog has no control for.
    TSettings out;
    out.ConnectionName = "kept";
    out.MaxCountOfLines = 9;
    out.MaxSize = 3;
    m_Dialog.GetSettings(out);
    EXPECT_EQ(out.DrawingBackColor, 0x123456);
    EXPECT_TRUE(out.SeriesPoints);
    EXPECT_EQ(out.SavingFile, "/data/logs/site.otr");
    // The 90 seconds come back as 1 * 60, so passing through the dialog drops the part below a
    // whole minute. The picture interval of 600 is 10 minutes exactly and survives.
    EXPECT_EQ(out.SavingInterval, 60);
    EXPECT_EQ(out.BitmapFile, "/data/pics/trend.jpg");
    EXPECT_EQ(out.BitmapSavingInterval, 600);
    EXPECT_EQ(out.logFileFullOperation, 1);
    EXPECT_EQ(out.PeriodLogSaving, 3);
    EXPECT_FALSE(out.AutoStart);
    EXPECT_FALSE(out.IgnoreConnectionSelector);
    EXPECT_TRUE(out.TextbenchAutoStart);
    EXPECT_TRUE(out.SaveBitmapDaily);
    // Not the dialog's to change.
    EXPECT_EQ(out.ConnectionName, "kept");
    EXPECT_EQ(out.MaxCountOfLines, 9);
    EXPECT_EQ(out.MaxSize, 3);
    EXPECT_FALSE(out.logFileFromCommandLine);

    TForm_Settings noSimulator(nullptr);
    noSimulator.SetSettings(SomeSettings(), false, "", false);
    EXPECT_TRUE(noSimulator.SMSSimuAutoStart->isHidden());
}

TEST_F(SettingsDialogTest, EmptyAndExtensionlessNamesGetDefaults) {
    const std::string tmp = platform::TempFolder();
    // An empty name gets a default in the temporary folder. A picture name gets ".jpg" added
    // unless its text already holds it somewhere, in upper or lower case.
    const struct {
        const char* log;
        const char* picture;
        std::string savedLog, savedPicture;
    } cases[] = {
        {"", "", tmp + "/TrendLog.otr", tmp + "/Trend.jpg"},
        {"/x/a.otr", "/x/pic", "/x/a.otr", "/x/pic.jpg"},
        {"/x/a.otr", "/x/PIC.JPG", "/x/a.otr", "/x/PIC.JPG"},        // the test is on the lower-case text
        {"/x/a.otr", "/x/a.jpg.old", "/x/a.otr", "/x/a.jpg.old"},    // ".jpg" anywhere
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        TSettings s = SomeSettings();
        s.SavingFile = c.log;
        s.BitmapFile = c.picture;
        // One dialog serves all the cases, so each filling has to replace the names that the
        // previous case left in the fields.
        m_Dialog.SetSettings(s, false, "", false);
        TSettings out;
        m_Dialog.GetSettings(out);
        EXPECT_EQ(out.SavingFile, c.savedLog);
        EXPECT_EQ(out.BitmapFile, c.savedPicture);
        // The completed name is in the field too, not only in the settings that were read out.
        EXPECT_EQ(m_Dialog.EditBitmapFile->text().toStdString(), c.savedPicture);
    }
}

TEST_F(SettingsDialogTest, FolderModeNamesTheLogAfterTheTarget) {
    TSettings s = SomeSettings();
    s.SavingFile = m_Folder + "/logs/old.otr";
    // The folder has to exist, because browsing starts at the folder shown only if it is on disk.
    fs::create_directory(m_Folder + "/logs");
    m_Dialog.SetSettings(s, true, "Koulu", false);
    EXPECT_EQ(m_Dialog.Label3->text(), QString("Kansio"));
    // Folder mode shows just the folder part of the log's path; "old.otr" is dropped.
    EXPECT_EQ(m_Dialog.EditSavingFile->text().toStdString(), m_Folder + "/logs/");
    TSettings out;
    m_Dialog.GetSettings(out);
    // Reading back joins folder, target and ".otr". The field may end in a slash, as here, or not,
    // as after browsing below; the result has a single slash either way.
    EXPECT_EQ(out.SavingFile, m_Folder + "/logs/Koulu.otr");

    // Browsing asks for a folder, starting at the one shown.
    m_Stubs.folders = {QString::fromStdString(m_Folder + "/other"), std::nullopt};
    m_Dialog.ButtonSelectFile->click();
    ASSERT_EQ(m_Stubs.foldersAsked.size(), 1u);
    EXPECT_EQ(m_Stubs.foldersAsked[0].start.toStdString(), m_Folder + "/logs");
    EXPECT_TRUE(m_Stubs.filesAsked.empty());
    m_Dialog.GetSettings(out);
    EXPECT_EQ(out.SavingFile, m_Folder + "/other/Koulu.otr");
    m_Dialog.ButtonSelectFile->click();   // cancelled: the text stays
    EXPECT_EQ(m_Stubs.foldersAsked[1].start.toStdString(), platform::TempFolder());   // "other" does not exist
    EXPECT_EQ(m_Dialog.EditSavingFile->text().toStdString(), m_Folder + "/other");

    m_Dialog.EditSavingFile->clear();
    m_Dialog.GetSettings(out);
    // With no folder given, the temporary folder is used, but the log still takes the target's
    // name.
    EXPECT_EQ(out.SavingFile, platform::TempFolder() + "/Koulu.otr");
}

TEST_F(SettingsDialogTest, BrowseButtonsShareTheFilterAndColourStartsFromThePanel) {
    m_Dialog.SetSettings(SomeSettings(), false, "", false);
    // Used up in the order of the clicks: log, picture, log again, the last one cancelled.
    m_Stubs.files = {QString("/a/log.otr"), QString("/b/pic.jpg"), std::nullopt};
    m_Dialog.ButtonSelectFile->click();
    m_Dialog.Button1->click();
    m_Dialog.ButtonSelectFile->click();
    ASSERT_EQ(m_Stubs.filesAsked.size(), 3u);
    EXPECT_EQ(m_Stubs.filesAsked[0].filter, QString());
    EXPECT_EQ(m_Stubs.filesAsked[1].filter, QString("Jpg files (*.jpg)|*.jpg"));
    // The picture button's filter stays in force for the next log choice, though the first log
    // choice had none.
    EXPECT_EQ(m_Stubs.filesAsked[2].filter, QString("Jpg files (*.jpg)|*.jpg"));
    EXPECT_EQ(m_Dialog.EditSavingFile->text(), QString("/a/log.otr"));
    EXPECT_EQ(m_Dialog.EditBitmapFile->text(), QString("/b/pic.jpg"));

    m_Stubs.colors = {QColor(0x10, 0x20, 0x30), std::nullopt};
    m_Dialog.Button_SelectBackColor->click();
    m_Dialog.Button_SelectBackColor->click();   // cancelled: the colour stays
    ASSERT_EQ(m_Stubs.colorsAsked.size(), 2u);
    // 0x123456 holds blue 12, green 34 and red 56, so the colour choice must open on red 56, green
    // 34, blue 12.
    EXPECT_EQ(m_Stubs.colorsAsked[0].start, QColor(0x56, 0x34, 0x12).name());
    EXPECT_EQ(m_Stubs.colorsAsked[1].start, QColor(0x10, 0x20, 0x30).name());
    TSettings out;
    m_Dialog.GetSettings(out);
    // The other way round: red 10, green 20 and blue 30 are stored as 0x302010.
    EXPECT_EQ(out.DrawingBackColor, 0x302010);
}

TEST_F(SettingsDialogTest, OkCreatesMissingFoldersTopMostFirst) {
    // Three levels are missing, so a must be made before b and b before c; making only the last
    // one would fail.
    const std::string logFolder = m_Folder + "/a/b/c";
    TSettings s = SomeSettings();
    s.SavingFile = logFolder + "/site.otr";
    s.BitmapFile = m_Folder + "/pics/trend.jpg";
    m_Dialog.SetSettings(s, false, "", false);
    m_Dialog.Button_Ok->click();
    EXPECT_EQ(m_Dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(fs::is_directory(logFolder));
    EXPECT_TRUE(fs::is_directory(m_Folder + "/pics"));
    // Only the folders are made; the log file itself is not created by OK.
    EXPECT_FALSE(fs::exists(logFolder + "/site.otr"));

    EXPECT_TRUE(CreateFolderPath(m_Folder + "/a/b/c"));   // nothing missing
    // An ordinary file where a parent folder would have to be, so nothing can be made below it.
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // next call.
    std::ofstream(m_Folder + "/file") << "x";
    EXPECT_FALSE(CreateFolderPath(m_Folder + "/file/sub"));
    EXPECT_FALSE(fs::exists(m_Folder + "/file/sub"));

    // A folder that cannot be made still ends the dialog with OK.
    TForm_Settings other(nullptr);
    s.SavingFile = m_Folder + "/file/sub/site.otr";
    other.SetSettings(s, false, "", false);
    other.Button_Ok->click();
    EXPECT_EQ(other.result(), QDialog::Accepted);
}

TEST_F(SettingsDialogTest, FolderDialogCreatesATypedFolderAfterAsking) {
    std::vector<std::string> asked;
    // The hook below refers to this variable, so changing it later to Yes changes the answer
    // without setting a new hook.
    platform::MsgResult answer = platform::MsgResult::No;
    platform::SetMessageHook([&](const platform::MessageRequest& r) {
        asked.push_back(r.text);
        return answer;
    });
    const std::string typed = m_Folder + "/new/logs";
    const auto typeAndAccept = [&](QFileDialog& d) {
        EXPECT_EQ(d.directory().absolutePath().toStdString(), m_Folder);
        // This is the object name of the name field in Qt's own file dialog, which the test needs
        // in order to type a path that does not exist.
        d.findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(typed));
        // accept is protected in QFileDialog but public in QDialog. The cast only gets past the
        // access check; the call is virtual and still runs the file dialog's version.
        static_cast<QDialog&>(d).accept();   // as the dialog's own button does
        // Without this the dialog's event loop would go on and the folder call below would not
        // return.
        if (d.isVisible()) d.reject();   // refused: the dialog stays open
    };
    OnNextDialog<QFileDialog>(typeAndAccept);
    // After the No the dialog is rejected, which the caller sees as no choice at all.
    EXPECT_EQ(QtDialogChoices().folder(nullptr, QString::fromStdString(m_Folder)), std::nullopt);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Kansiota " + typed + " ei ole. Luodaanko se?");
    EXPECT_FALSE(fs::exists(typed));

    answer = platform::MsgResult::Yes;
    // The handler serves one dialog, so it is registered again for the second round.
    OnNextDialog<QFileDialog>(typeAndAccept);
    EXPECT_EQ(QtDialogChoices().folder(nullptr, QString::fromStdString(m_Folder)), QString::fromStdString(typed));
    // Neither "new" nor "logs" existed, so a single Yes makes both levels.
    EXPECT_TRUE(fs::is_directory(typed));
}

class SettingsFromWindowTest : public ViewerTest {
protected:
    // The plug-in is put in place before the window starts up, so that there is a connection whose
    // target can name the log file. The caller owns the window and keeps it for the whole test.
    std::unique_ptr<TMainTrendiForm> Start() {
        InstallPlugin("TrendPluginAlpha", "Alpha_Connection.so");
        auto w = MakeWindow();
        w->FormCreate();
        return w;
    }
    DialogStubs m_Stubs;
};

TEST_F(SettingsFromWindowTest, OkAppliesToTheChartListsAndStatusBar) {
    auto w = Start();
    EXPECT_TRUE(w->Asetukset1->isVisible());
    // Only shows that the handler ran; it is compared with null and not used after the dialog has
    // closed. The caption is copied while the dialog is open for the same reason.
    TForm_Settings* seen = nullptr;
    QString caption;
    OnNextDialog<TForm_Settings>([&](TForm_Settings& d) {
        seen = &d;
        caption = d.LabelFileFullOperation->text();
        EXPECT_EQ(d.Label3->text(), QString("Kansio"));   // the test plug-in handles several targets
        m_Stubs.colors = {QColor(0, 0, 128)};
        d.Button_SelectBackColor->click();
        d.CheckBox_SeriesPoints->setChecked(true);
        // A folder without a slash and a picture without an extension, so the names checked below
        // have to be completed by the dialog.
        d.EditSavingFile->setText(QString::fromStdString(m_Folder + "/logs"));
        d.EditBitmapFile->setText(QString::fromStdString(m_Folder + "/pic"));
        d.Button_Ok->click();
    });
    w->Asetukset1->trigger();
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(caption, QString::fromUtf8("Kun tiedostossa on maksimimäärä pisteitä (70000 per kynä):"));
    // The picked blue of 128 is 0x80 in the highest byte, hence 0x800000. The two lists take the
    // same colour as their palette's Base, the role that item views paint their background with.
    EXPECT_EQ(w->ChartBackColor(), 0x800000);
    EXPECT_EQ(w->Chart->axisRect()->backgroundBrush().color(), QColor(0, 0, 128));
    EXPECT_EQ(w->ListViewPollingPoints->palette().color(QPalette::Base), QColor(0, 0, 128));
    EXPECT_EQ(w->ListViewCursorValues->palette().color(QPalette::Base), QColor(0, 0, 128));
    EXPECT_EQ(w->Series().front()->scatterStyle().shape(), QCPScatterStyle::ssSquare);
    // Taken from the running connection, since the expected log name depends on the target it
    // reports.
    const std::string target = w->Connection()->GetTarget();
    EXPECT_EQ(w->Settings().SavingFile, m_Folder + "/logs/" + target + ".otr");
    EXPECT_EQ(w->StatusPanels[4]->text().toStdString(), "Lokitiedosto:" + m_Folder + "/logs/" + target + ".otr");
    EXPECT_EQ(w->StatusPanels[5]->text().toStdString(), "Kuvatiedosto:" + m_Folder + "/pic.jpg");
    EXPECT_TRUE(fs::is_directory(m_Folder + "/logs"));

    // The dialog opens on the chart's colour.
    OnNextDialog<TForm_Settings>([&](TForm_Settings& d) {
        EXPECT_EQ(d.Panel1->Color(), 0x800000);
        d.Button_Cancel->click();
    });
    w->Asetukset1->trigger();
}

TEST_F(SettingsFromWindowTest, CancelChangesNothing) {
    auto w = Start();
    // A copy, not a reference, so that it keeps the old values if the window's settings should
    // change.
    const TSettings before = w->Settings();
    const QString panel4 = w->StatusPanels[4]->text();
    // Much the same edits as in the OK test, so each check below would fail if Cancel let one of
    // them through.
    OnNextDialog<TForm_Settings>([&](TForm_Settings& d) {
        m_Stubs.colors = {QColor(0, 0, 128)};
        d.Button_SelectBackColor->click();
        d.CheckBox_SeriesPoints->setChecked(true);
        d.EditSavingFile->setText(QString::fromStdString(m_Folder + "/never"));
        d.Button_Cancel->click();
    });
    w->Asetukset1->trigger();
    EXPECT_EQ(w->Settings().SavingFile, before.SavingFile);
    EXPECT_EQ(w->Settings().SeriesPoints, before.SeriesPoints);
    // Black, the colour the window starts with; the picked blue would be 0x800000.
    EXPECT_EQ(w->ChartBackColor(), 0);
    EXPECT_EQ(w->Series().front()->scatterStyle().shape(), QCPScatterStyle::ssNone);
    EXPECT_EQ(w->StatusPanels[4]->text(), panel4);
    // Missing folders are made on OK, so cancelling must leave nothing on disk either.
    EXPECT_FALSE(fs::exists(m_Folder + "/never"));
}

}  // namespace
