// The main window's two dialogs: the settings and a point's properties.
#include "Main.h"

#include <QLabel>
#include <QToolButton>

#include "PointLists.h"
#include "PointPropertiesDialog.h"
#include "SettingsDialog.h"
#include "TrendSeries.h"

using platform::U;

void TMainTrendiForm::Asetukset1Click() {
    // The dialog starts from the colour the chart has now, even if the stored setting differs.
    m_Settings.DrawingBackColor = m_ChartBackColor;
    TForm_Settings dialog(this);
    // Without a connection both capability flags are false and the target is an empty string.
    dialog.SetSettings(m_Settings, m_Connection && m_Connection->IsMultiTargetSupported(),
                       m_Connection ? m_Connection->GetTarget() : std::string(),
                       m_Connection && m_Connection->IsTextbenchSupported());
    dialog.LabelFileFullOperation->setText(
        QString::fromUtf8("%1 (%2 per kynä):").arg(dialog.LabelFileFullOperation->text()).arg(m_MaxPointsPerPen));
    // A cancel leaves the other settings, the chart and the status texts as they were.
    if (dialog.exec() != QDialog::Accepted) return;
    dialog.GetSettings(m_Settings);
    SetChartBackColor(m_Settings.DrawingBackColor);
    SetSeriesPoints(m_Settings.SeriesPoints);
    SetStatusText(4, QString::fromUtf8("Lokitiedosto:%1").arg(U(m_Settings.SavingFile)));
    SetStatusText(5, QString::fromUtf8("Kuvatiedosto:%1").arg(U(m_Settings.BitmapFile)));
}

void TMainTrendiForm::Ominaisuudet1Click() {
    // The fields are filled by position, so this order must follow the declaration of TTrendLinks.
    // The links are built anew for each call and thus carry the current connection and limits.
    const TTrendLinks links{Chart,        m_Series,        m_Points,          m_DeviceList,
                            m_Connection, m_OnlineManager, m_MaxPointsPerPen, StartDrawingButton};
    EditPointProperties(this, links, *m_PointLists, *m_Trend);
}
