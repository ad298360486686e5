#pragma once
// Drawing a stored log file instead of live values: the file's points take
// the place of the polling points, all its values go through the chart's
// adding step while a progress window shows how far the reading has come,
// and the view then spans the whole file. The return button goes back to
// the online view.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BaseDataStorage.h"
#include "Settings.h"
#include "TrendLinks.h"

class CLog;
class QAbstractButton;
class QAction;
class QLabel;
class QWidget;
class TForm_Message;
class TPointLists;
class TTrendSeries;
class TValueLists;

struct TLogViewControls {
    QWidget* owner;                       // the main window: owns the progress window
    QAbstractButton* endLogDrawingBtn;    // "Lopeta lokipiirto"
    QAbstractButton* startDrawingButton;  // disabled while a file is shown
    QLabel* fileStatusPanel;              // status panel 4
    // Disabled while a file is read: the commands that would change the
    // drawn points or the chart under the reading (opening, the return
    // button, collection, settings, properties, clearing, the point lists).
    std::vector<QWidget*> busyWidgets;
    std::vector<QAction*> busyActions;
};

class TLogViewing {
public:
    TLogViewing(TTrendLinks links, const TSettings& settings, TTrendSeries& trend, TPointLists& lists,
                TValueLists& values, TLogViewControls controls, std::function<void()> fullView);
    ~TLogViewing();
    // Puts the time axis where a fresh start would, when the view returns online.
    void SetFreshTimeAxis(std::function<void()> fresh) { m_FreshTimeAxis = std::move(fresh); }

    // The menu item and OpenBtn: the file chosen in the open dialog.
    void Avaajapiirrloki1Click();
    void OpenLogFile(const std::string& path);
    void HandleLogMeasValues(int, const std::vector<TMeasDataList>& lists, int progress);
    void EndLogDrawingBtnClick();

    // A file is being read (the event loop runs meanwhile).
    bool Reading() const { return m_Reading; }
    // Closing the main window while a file is read: the rest of the file is
    // skipped and the window closes once the reading has ended; true when
    // the close has to wait so.
    bool DeferClose();
    CLog* LogReader() const { return m_LogReader.get(); }
    TForm_Message* ProgressWindow() const { return m_Progress; }

private:
    void ReturnToOnlineState();
    // The online view as a fresh start shows it: nothing of a file stays.
    void ShowOnlineView();
    void ShowOnlineButtons(bool online);
    void RefillListsOnline();
    void SetBusy(bool busy);

    TTrendLinks m_Links;
    const TSettings& m_Settings;
    TTrendSeries& m_Trend;
    TPointLists& m_Lists;
    TValueLists& m_Values;
    TLogViewControls m_Controls;
    std::function<void()> m_FullView;
    std::function<void()> m_FreshTimeAxis;
    std::unique_ptr<CLog> m_LogReader;
    TForm_Message* m_Progress = nullptr;   // made at the first opening, owned by the main window
    bool m_Reading = false;
    bool m_StopRequested = false;
    bool m_FileButtons = false;   // the buttons are those of a shown file
    bool m_FileInLists = false;   // the point lists name the file's points
    std::vector<bool> m_BusyWidgetStates;
    std::vector<bool> m_BusyActionStates;
};
