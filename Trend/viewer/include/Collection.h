#pragma once
// Collection: the start and stop behind the collection button, its checks
// and messages, the log writer with its choice between a new file and
// appending, the controls locked while collecting, the poll interval and
// the days the log holds at it.
#include <functional>
#include <memory>
#include <vector>

#include "Settings.h"
#include "TrendLinks.h"

class CLog;
class QAbstractButton;
class QAction;
class QCheckBox;
class QLabel;
class QSpinBox;
class QTimer;
class QWidget;
class TPointLists;
class TTrendSeries;

// The main window's controls and actions that collection reads or locks.
struct TCollectionControls {
    QAbstractButton* startDrawingButton;   // "Aloita keräys" / "Lopeta keräys"
    QCheckBox* saveToFile;              // CheckBoxSaveToFile
    QCheckBox* saveAutomAsBitmap;       // CheckBoxSaveAutomAsBitmap
    QSpinBox* pollInterval;
    QLabel* loggingPeriod;              // LabelLoggingPeriod
    QWidget* openConnectionButton;      // ButtonOpenConnection; its Tag is 1 while open
    std::vector<QWidget*> lockedWidgets;   // disabled while collecting, beside the point lists' buttons
    std::vector<QAction*> lockedActions;
};

// What the main window does on collection's behalf.
struct TCollectionHooks {
    std::function<void()> openConnection;    // ButtonOpenConnectionClick
    std::function<void()> saveAllSettings;   // SaveAllSettings
    // The picture scheduler: on with the tick counter to start from, or off.
    std::function<void(bool on, int tickCounter)> scheduler;
};

class TCollection {
public:
    TCollection(TTrendLinks links, TSettings& settings, bool& autoStartPending, TTrendSeries& trend,
                TPointLists& lists, TCollectionControls controls, TCollectionHooks hooks);
    ~TCollection();

    void BitBtnStartDrawingClick();
    void PollIntervalChange();

    CLog* LogWriter() const { return m_LogWriter.get(); }

private:
    void Start();
    void Stop();
    bool OpenLogWriter();
    void AddHeaderPoints();
    void Lock(bool locked);
    // Unlocks the controls once a poll that outlived the stop is handed over.
    void UnlockAfterPoll();

    TTrendLinks m_Links;
    TSettings& m_Settings;
    bool& m_AutoStartPending;
    TTrendSeries& m_Trend;
    TPointLists& m_Lists;
    TCollectionControls m_Controls;
    TCollectionHooks m_Hooks;
    std::unique_ptr<CLog> m_LogWriter;
    std::unique_ptr<QTimer> m_UnlockTimer;
};
