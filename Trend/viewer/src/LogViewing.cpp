/*
 * Switches the viewer between online polling and a log file. OpenLogFile points m_Links.points at
 * the reader's points, fills the lists from them and streams the samples into the trend through
 * HandleLogMeasValues, while SetBusy keeps the controls disabled. That callback processes events,
 * so user actions can arrive in mid-read: m_Reading turns away a second open or return, and
 * DeferClose turns a close into m_StopRequested. Both ways back online drop the reader and replace
 * m_Links.points together, since the file's points go with the reader.
 */
#include "LogViewing.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include "ChartTime.h"
#include "Log.h"
#include "MessageForm.h"
#include "PointLists.h"
#include "TrendSeries.h"
#include "ValueLists.h"
#include "platform/FormHelpers.h"
#include "platform/MessageBox.h"
#include "qcustomplot.h"

using platform::U;

TLogViewing::TLogViewing(TTrendLinks links, const TSettings& settings, TTrendSeries& trend, TPointLists& lists,
                         TValueLists& values, TLogViewControls controls, std::function<void()> fullView)
    : m_Links(links), m_Settings(settings), m_Trend(trend), m_Lists(lists), m_Values(values),
      m_Controls(std::move(controls)), m_FullView(std::move(fullView)) {}

TLogViewing::~TLogViewing() = default;

void TLogViewing::OpenLogFile(const std::string& path) {
    if (m_Reading) return;
    if (m_LogReader)
        m_LogReader->Close();
    else
        m_LogReader = std::make_unique<CLog>();
    m_Trend.SetLogViewMode(true);

    m_LogReader->SetLogFile(path);
    TMeasPointList* filePoints = m_LogReader->Open(omRead) ? m_LogReader->GetPoints() : nullptr;
    if (!filePoints || filePoints->empty()) {
        platform::ShowMessage("Tiedoston avaus epäonnistui");
        ReturnToOnlineState();
        return;
    }
    m_Links.points = filePoints;

    m_Trend.ResetCursorIndexMap();
    for (int i = 0; i < static_cast<int>(filePoints->size()); ++i) {
        TDrawingSettings* ds = (*filePoints)[i]->GetDrawingSettings();
        // Colour 0 counts as unset, so a point whose pen is 0 gets the default for its position in
        // the file.
        if (ds->penColor == 0) ds->penColor = DefaultPenColor(i);
    }
    // All at once: the lists are filled once, not once a point.
    m_Lists.SetupPollingPoints(*filePoints);
    // Set before the read starts, so that a failed read still counts as a drawn file in
    // ReturnToOnlineState; m_FileButtons turns true only after a successful one.
    m_FileInLists = true;
    m_Trend.ApplyDrawingSettings();
    m_Trend.KuvaajanTyhjentaminenMainMenuClick();

    if (!m_Progress) m_Progress = new TForm_Message(m_Controls.owner);
    SetBusy(true);
    m_Progress->ShowCentred();
    const bool read = m_LogReader->ReadValues(
        [this](int tag, const std::vector<TMeasDataList>& lists, int progress) {
            HandleLogMeasValues(tag, lists, progress);
        },
        0, 0);
    SetBusy(false);
    m_Progress->hide();

    if (!read) {
        platform::ShowMessage("Tiedoston purku epäonnistui");
        ReturnToOnlineState();
        // SetBusy(false) has run by now, so DeferClose answers false and the postponed close can
        // go ahead.
        if (m_StopRequested) m_Controls.owner->close();
        return;
    }
    m_Controls.fileStatusPanel->setText(U("Avattu tiedosto: " + path));
    if (m_FullView) m_FullView();
    ShowOnlineButtons(false);
    if (m_StopRequested) m_Controls.owner->close();
}

bool TLogViewing::DeferClose() {
    if (!m_Reading) return false;
    m_StopRequested = true;
    return true;
}

void TLogViewing::Avaajapiirrloki1Click() {
    const QString path = QFileDialog::getOpenFileName(m_Controls.owner, U("Avaa"));
    if (!path.isEmpty()) OpenLogFile(path.toStdString());
}

void TLogViewing::HandleLogMeasValues(int, const std::vector<TMeasDataList>& lists, int progress) {
    // After a stop request the remaining callbacks return at once, adding no samples and
    // processing no events.
    if (m_StopRequested || !m_Links.points) return;
    const TMeasPointList& points = *m_Links.points;
    QCPAxis* x = m_Links.chart->xAxis;
    // The lower edge only moves left: from 10:00, samples at 09:50 and 09:40 move it twice, and a
    // later one at 09:45 leaves it alone.
    platform::TDateTime minimum = FromAxisTime(x->range().lower);
    const std::size_t n = std::min(lists.size(), points.size());
    for (std::size_t i = 0; i < n; ++i) {
        for (const TMeasData* v : lists[i]) {
            if (v->time < minimum) {
                x->setRangeLower(ToAxisTime(v->time));
                minimum = v->time;
            }
            // The sample counter and the cursor map follow the file's first point.
            if (i == 0) m_Trend.BeginCycle();
            m_Trend.AddMeasValue(*v, points[i]);
        }
    }
    if (m_Progress) m_Progress->SetProgress(progress);
    QApplication::processEvents();
}

void TLogViewing::EndLogDrawingBtnClick() {
    if (m_Reading) return;
    // The offsets belong to the file's points, which live as long as the reader.
    m_Trend.ResetCursorIndexMap();
    m_LogReader.reset();
    m_Links.points = m_Links.connection ? m_Links.connection->GetPollingPoints() : nullptr;
    ShowOnlineView();
    m_Trend.SetLogViewMode(false);
}

// After a failed open or read. When the chart holds a file's samples (a
// file shown before, or the one whose reading failed), the view returns
// online as the return button takes it; otherwise the online view stays as
// it was.
void TLogViewing::ReturnToOnlineState() {
    const bool fileDrawn = m_FileButtons || m_FileInLists;
    m_LogReader.reset();
    m_Links.points = m_Links.connection ? m_Links.connection->GetPollingPoints() : nullptr;
    if (fileDrawn) ShowOnlineView();
    m_Trend.SetLogViewMode(false);
}

// m_Links.points must already be the polling points, or null without a connection, because
// RefillListsOnline rebuilds the lists from it.
void TLogViewing::ShowOnlineView() {
    m_Controls.fileStatusPanel->setText(U("Lokitiedosto:" + m_Settings.SavingFile));
    ShowOnlineButtons(true);
    m_Trend.KuvaajanTyhjentaminenMainMenuClick();   // the cursor map too
    RefillListsOnline();
    m_Values.ClearValues();
    if (m_FreshTimeAxis) m_FreshTimeAxis();
}

void TLogViewing::RefillListsOnline() {
    m_FileInLists = false;
    // The devices event leaves the drawn points alone while a file is shown,
    // so the polling points get their series here.
    if (m_Links.points) m_Lists.RebuildPollingPoints();
    m_Lists.FillMeasureCombo();
    m_Lists.FillCursorValueList();
}

void TLogViewing::ShowOnlineButtons(bool online) {
    m_FileButtons = !online;
    m_Controls.endLogDrawingBtn->setEnabled(!online);
    for (QWidget* w : {static_cast<QWidget*>(m_Controls.startDrawingButton),
                       static_cast<QWidget*>(m_Lists.FindDevicesButton),
                       static_cast<QWidget*>(m_Lists.AddToPollingButton),
                       static_cast<QWidget*>(m_Lists.RemoveFromPollingButton)})
        if (w) w->setEnabled(online);
}

// The states are stored in list order and restored by index, so the busy lists must keep their
// size and order between the two calls. Two calls with true in a row would store everything as
// disabled.
void TLogViewing::SetBusy(bool busy) {
    m_Reading = busy;
    if (busy) {
        // Cleared at the start of a read and not at its end, because OpenLogFile still looks at it
        // after SetBusy(false).
        m_StopRequested = false;
        m_BusyWidgetStates.clear();
        m_BusyActionStates.clear();
        for (QWidget* w : m_Controls.busyWidgets) {
            // WA_ForceDisabled tells whether the widget itself was disabled. isEnabled() is also
            // false under a disabled parent, and restoring that value would leave the widget
            // disabled on its own account.
            m_BusyWidgetStates.push_back(!w->testAttribute(Qt::WA_ForceDisabled));
            w->setEnabled(false);
        }
        for (QAction* a : m_Controls.busyActions) {
            m_BusyActionStates.push_back(a->isEnabled());
            a->setEnabled(false);
        }
        return;
    }
    for (std::size_t i = 0; i < m_Controls.busyWidgets.size(); ++i)
        m_Controls.busyWidgets[i]->setEnabled(m_BusyWidgetStates[i]);
    for (std::size_t i = 0; i < m_Controls.busyActions.size(); ++i)
        m_Controls.busyActions[i]->setEnabled(m_BusyActionStates[i]);
}
