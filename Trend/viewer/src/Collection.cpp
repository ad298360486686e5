/*
 * Starts and stops the collection of samples and keeps the controls in step with it. A start
 * checks devices, points and connection, opens the log file if saving is chosen, and then locks
 * the controls and begins polling. A stop ends the polling at once but unlocks the controls after
 * the poll under way is done, which a short timer watches for. The tag of the start button holds
 * the state between clicks.
 */
#include "Collection.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "COnlineManager.h"
#include "Log.h"
#include "PointLists.h"
#include "ToolIcons.h"
#include "TrendSeries.h"
#include "platform/DebugOut.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"

namespace {
// How often a stop looks whether the poll it outlived has been handed over.
constexpr int kUnlockCheckMs = 50;
}  // namespace

TCollection::TCollection(TTrendLinks links, TSettings& settings, bool& autoStartPending, TTrendSeries& trend,
                         TPointLists& lists, TCollectionControls controls, TCollectionHooks hooks)
    : m_Links(links),
      m_Settings(settings),
      m_AutoStartPending(autoStartPending),
      m_Trend(trend),
      m_Lists(lists),
      m_Controls(std::move(controls)),
      m_Hooks(std::move(hooks)),
      m_UnlockTimer(std::make_unique<QTimer>()) {
    m_UnlockTimer->setInterval(kUnlockCheckMs);
    // The timer is owned by this object and destroyed with it, so the captured pointer cannot
    // outlive its target.
    QObject::connect(m_UnlockTimer.get(), &QTimer::timeout, [this] { UnlockAfterPoll(); });
}

// The series hold a plain pointer to the writer owned here. It is cleared in the destructor body,
// before the members, and with them the writer, are destroyed.
TCollection::~TCollection() { m_Trend.SetLogWriter(nullptr); }

void TCollection::BitBtnStartDrawingClick() {
    const int tag = Tag(m_Controls.startDrawingButton);
    if (tag == 0)
        Start();
    else if (tag == 1)
        Stop();
}

void TCollection::Start() {
    // Each check returns before the button, the locks or the tag have changed, so a refused start
    // leaves the program idle and the next click tries again.
    if (!m_Links.deviceList) {
        platform::ShowMessage("Hae ensin laitteet!");
        return;
    }
    if (m_Links.deviceList->empty()) {
        platform::ShowMessage("Ei laitteita!");
        return;
    }
    if (!m_Links.points || m_Links.points->empty()) {
        platform::ShowMessage("Valitse ensin piirrettävät mittaukset!");
        return;
    }
    // The open action shows its own message when it fails.
    if (Tag(m_Controls.openConnectionButton) == 0 && m_Hooks.openConnection) m_Hooks.openConnection();
    if (!m_Links.connection || m_Links.connection->GetConnectionState() != csConnected) return;

    // The log comes before the lock and the tag: if the operator answers no or the file does not
    // open, there is nothing to roll back.
    if (m_Controls.saveToFile->isChecked() && !OpenLogWriter()) return;

    if (m_Hooks.saveAllSettings) m_Hooks.saveAllSettings();
    m_Trend.ApplyDrawingSettings();
    m_Controls.startDrawingButton->setText(QString::fromUtf8("Lopeta keräys"));
    m_Controls.startDrawingButton->setIcon(StopCollectingIcon());
    // A timer left from the previous stop would otherwise unlock the controls in the middle of the
    // new collection.
    m_UnlockTimer->stop();
    Lock(true);
    SetTag(m_Controls.startDrawingButton, 1);
    const int interval = m_Controls.pollInterval->value();
    if (m_Links.onlineManager) {
        m_Links.onlineManager->SetInterval(interval);
        m_Links.onlineManager->StartPolling();
    }
    if (m_Hooks.scheduler) m_Hooks.scheduler(true, interval - 1);
}

bool TCollection::OpenLogWriter() {
    const std::string& file = m_Settings.SavingFile;
    if (file.empty()) {
        platform::ShowMessage("Anna tiedostonimi valikossa Muokkaa->Asetukset!");
        return false;
    }
    if (m_LogWriter) {
        // The writer is made once and reused, so a file from an earlier run is closed before the
        // new name and settings are given.
        m_LogWriter->Close();
    } else {
        m_LogWriter = std::make_unique<CLog>();
        m_Trend.SetLogWriter(m_LogWriter.get());
    }
    m_LogWriter->SetLogFile(file);
    m_LogWriter->SetFileFullOperation(m_Settings.logFileFullOperation);
    m_LogWriter->SetPeriodFileSaving(static_cast<ePeriodFileSaving>(m_Settings.PeriodLogSaving));
    m_LogWriter->SetMaxValuePoints(m_Links.maxPointsPerPen);

    // A changed polling list, or no file yet, needs a new file with a new header;
    // an automatic start keeps an existing file and asks nothing.
    eOpenMode mode = omAppend;
    const bool exists = platform::FileExists(file);
    // An unchanged list with an existing file appends without a question. In an automatic start a
    // changed list still appends to an existing file, and a missing file is created.
    if (m_Lists.PollingListChanged() || !exists) {
        mode = omCreate;
        if (!m_AutoStartPending) {
            platform::MessageRequest q;
            q.text = "Loki tiedoston nykyinen sisältö tyhjennetään, haluatko jatkaa";
            q.caption = "Tiedosto tyhjennetään";
            q.buttons = platform::MsgButtons::YesNo;
            q.icon = platform::MsgIcon::Question;
            if (platform::ShowMessageBox(q) != platform::MsgResult::Yes) return false;
        } else if (exists) {
            mode = omAppend;
        }
        // The reused writer may still hold the points of an earlier run, so they are removed
        // before the present list is added.
        m_LogWriter->ClearPoints();
        AddHeaderPoints();
    }
    if (!m_LogWriter->Open(mode)) {
        platform::OutputDebugString("Log open: " + m_LogWriter->GetErrorText());
        platform::ShowMessage("Lokitiedoston avaaminen epäonnistui");
        return false;
    }
    // The flag is cleared after a successful open. A refused question or a failed open leaves it
    // set, so the next start treats the list as changed again.
    m_Lists.SetPollingListChanged(false);
    m_Trend.LogHandOver().Started(file);
    return true;
}

void TCollection::AddHeaderPoints() {
    const TMeasPointList& points = *m_Links.points;
    for (size_t i = 0; i < points.size(); ++i) {
        CMeasurePoint* p = points[i];
        // A device the connection no longer knows keeps the point's own label.
        std::string label = p->GetLogDeviceName();
        if (CDevice* d = m_Links.connection ? m_Links.connection->GetDevice(p->GetParentDeviceID()) : nullptr)
            label = DeviceCaption(d);
        // The last argument is true for every point but the final one: three points give true,
        // true, false.
        m_LogWriter->AddPoint(label, p->GetName(), p->GetUnit(), i + 1 < points.size());
    }
}

void TCollection::Stop() {
    m_Trend.LogHandOver().Stopped();
    // Lock keeps this box disabled during collection, so the operator cannot change it between the
    // start and the stop.
    if (m_Controls.saveToFile->isChecked() && m_LogWriter) m_LogWriter->Close();
    // The connection stays open.
    if (m_Links.onlineManager) m_Links.onlineManager->StopPolling();
    if (m_Hooks.scheduler) m_Hooks.scheduler(false, 0);
    SetTag(m_Controls.startDrawingButton, 0);
    m_Controls.startDrawingButton->setText(QString::fromUtf8("Aloita keräys"));
    m_Controls.startDrawingButton->setIcon(StartCollectingIcon());
    // The poll under way still reads the polling list and hands its values
    // to these points: the lists, the devices and the log file stay locked
    // until it is done.
    UnlockAfterPoll();
    // The first try is made directly. If the polling list is still locked, the timer repeats it
    // until UnlockAfterPoll succeeds and stops the timer.
    if (IsPollingListLocked(m_Links)) m_UnlockTimer->start();
}

void TCollection::UnlockAfterPoll() {
    if (IsPollingListLocked(m_Links)) return;
    m_UnlockTimer->stop();
    Lock(false);
}

void TCollection::Lock(bool locked) {
    QWidget* own[] = {m_Lists.AddToPollingButton, m_Lists.RemoveFromPollingButton, m_Lists.FindDevicesButton,
                      m_Controls.saveToFile, m_Controls.saveAutomAsBitmap};
    for (QWidget* w : own)
        if (w) w->setEnabled(!locked);
    for (QWidget* w : m_Controls.lockedWidgets)
        if (w) w->setEnabled(!locked);
    for (QAction* a : m_Controls.lockedActions)
        if (a) a->setEnabled(!locked);
}

void TCollection::PollIntervalChange() {
    const int interval = m_Controls.pollInterval->value();
    // 86400 / interval is the number of samples a day, so 100000 points at 5 seconds last 100000 /
    // 17280, shown as 5.8 days.
    const double days = m_Links.maxPointsPerPen / (86400.0 / interval);
    m_Controls.loggingPeriod->setText(QString::asprintf("Lokiin %.1f vrk", days));
    if (m_Links.onlineManager) m_Links.onlineManager->SetInterval(interval);
}
