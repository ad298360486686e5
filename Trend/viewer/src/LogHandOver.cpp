/*
 * Passes measured values to the log writer and tells the user when writing stops and resumes.
 * Started and Stopped switch collecting on and off, and Write does nothing outside that time or
 * without a writer. One failing flag covers a whole run of failures: the first one shows a
 * message, later ones are only traced, and the first success puts the normal panel text back.
 */
#include "LogHandOver.h"

#include <QLabel>
#include <QObject>

#include "Log.h"
#include "platform/DebugOut.h"
#include "platform/MessageBox.h"

void TLogHandOver::SetWriter(CLog* writer) {
    m_Writer = writer;
    if (!writer) m_Collecting = m_Failing = false;
}

void TLogHandOver::Started(const std::string& file) {
    m_File = file;
    m_Collecting = true;
    m_Failing = false;
    ShowWriting();
}

void TLogHandOver::Stopped() {
    const bool wasFailing = m_Failing;
    m_Collecting = m_Failing = false;
    // Only a failure has changed the panel text, so only then is it put back.
    if (wasFailing) ShowWriting();
}

void TLogHandOver::Write(const TMeasDataList& values) {
    if (!m_Writer || !m_Collecting) return;
    // A log that closed after a failure (a copy that could not be made) is
    // opened again where it was; its header points are kept by the writer.
    if (m_Failing && !m_Writer->IsOpen() && !m_Writer->Open(omAppend)) {
        platform::OutputDebugString("Log reopen: " + m_Writer->GetErrorText());
        return;
    }
    if (m_Writer->WriteValues(values)) {
        if (m_Failing) {
            m_Failing = false;
            ShowWriting();
        }
        return;
    }
    const std::string reason = m_Writer->GetErrorText();
    platform::OutputDebugString("Log write: " + reason);
    if (m_Failing) return;
    m_Failing = true;
    ShowStopped(reason);
}

void TLogHandOver::ShowWriting() {
    if (m_Panel) m_Panel->setText(QString::fromUtf8("Lokitiedosto:%1").arg(QString::fromStdString(m_File)));
}

void TLogHandOver::ShowStopped(const std::string& reason) {
    if (m_Panel)
        m_Panel->setText(QString::fromUtf8("Loki pysähtynyt:%1").arg(QString::fromStdString(m_File)));
    const std::string text = "Lokitiedostoon " + m_File + " kirjoittaminen epäonnistui (" + reason +
                             "). Piirto jatkuu, ja lokiin kirjoittamista yritetään uudelleen joka kierroksella.";
    if (!m_Context) {
        platform::ShowMessage(text);
        return;
    }
    // Queued, so Write returns before the message box opens. The text is captured by value because
    // this frame is gone by then.
    QMetaObject::invokeMethod(m_Context, [text] { platform::ShowMessage(text); }, Qt::QueuedConnection);
}
