/*
 * Lets the user edit how one measuring point is drawn and named, and writes the result back into
 * the point on OK. The constructor builds the widgets and then fills them from the point, OK
 * copies them back and records in changeFlags what differs, and Cancel leaves the point as it was.
 * EditPointProperties runs the dialog modally on the point the lists give it, and after OK
 * refreshes both lists and, where needed, the colour of the drawn series.
 */
#include "PointPropertiesDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

#include "COnlineManager.h"
#include "DialogParts.h"
#include "PointLists.h"
#include "TrendSeries.h"
#include "platform/Convert.h"
#include "platform/MessageBox.h"

namespace {

using platform::Named;
using platform::U;

// Must equal the number of entries BuildLayout puts in ComboBoxPenStyle, because a pen style is
// stored as its index in that list.
constexpr int PEN_STYLE_COUNT = 6;

}  // namespace

// The widgets have to exist before FormCreate writes into them, so BuildLayout comes first. The
// point is kept as a plain pointer and must outlive the dialog; null is accepted and leaves the
// fields at their defaults.
TFormMeasPointProperties::TFormMeasPointProperties(QWidget* owner, CMeasurePoint* point)
    : QDialog(owner), m_MeasPoint(point) {
    setObjectName("FormMeasPointProperties");
    setWindowTitle(U("Mittauspisteen ominaisuudet"));
    BuildLayout();
    resize(318, 393);
    FormCreate();
}

void TFormMeasPointProperties::BuildLayout() {
    auto* outer = new QVBoxLayout(this);

    GroupBox1 = Named(new QGroupBox(U("Kynän asetukset"), this), "GroupBox1");
    auto* pen = new QGridLayout(GroupBox1);
    pen->addWidget(new QLabel(U("Leveys:"), GroupBox1), 0, 0);
    CSpinEdit_PenWidth = Named(new QSpinBox(GroupBox1), "CSpinEdit_PenWidth");
    // The spin box clamps what it is given: a stored width of 0 is shown as 1 and one of 8 as 5,
    // and OK then stores the clamped number.
    CSpinEdit_PenWidth->setRange(1, 5);
    CSpinEdit_PenWidth->setValue(1);
    // The width changes by the arrows only.
    CSpinEdit_PenWidth->findChild<QLineEdit*>()->setReadOnly(true);
    pen->addWidget(CSpinEdit_PenWidth, 0, 1);
    pen->addWidget(new QLabel(U("Väri:"), GroupBox1), 1, 0);
    Panel_Color = Named(new TColorPanel(GroupBox1), "Panel_Color");
    Panel_Color->setFixedSize(25, 25);
    pen->addWidget(Panel_Color, 1, 1);
    Button_Color = Named(new QPushButton(U("Valitse"), GroupBox1), "Button_Color");
    pen->addWidget(Button_Color, 1, 2);
    pen->addWidget(new QLabel(U("Viivatyyppi:"), GroupBox1), 2, 0);
    ComboBoxPenStyle = Named(new QComboBox(GroupBox1), "ComboBoxPenStyle");
    // The order here is the stored number, 0 for Solid up to 5 for Small Dots, and SetPenStyle in
    // the series code switches on the same numbers.
    ComboBoxPenStyle->addItems({"Solid", "Dash", "Dot", "Dash Dot", "Dash Dot Dot", "Small Dots"});
    pen->addWidget(ComboBoxPenStyle, 2, 1, 1, 2);
    pen->setColumnStretch(3, 1);
    outer->addWidget(GroupBox1);

    GroupBox2 = Named(new QGroupBox(U("Piirto asetukset"), this), "GroupBox2");
    auto* drawing = new QGridLayout(GroupBox2);
    drawing->addWidget(new QLabel(U("Mittauskäyrän siirto (+ ylöspäin, - alaspäin)"), GroupBox2), 0, 0, 1, 2);
    Edit_DrawingFactor = Named(new QLineEdit(U("0,0"), GroupBox2), "Edit_DrawingFactor");
    drawing->addWidget(Edit_DrawingFactor, 1, 0);
    drawing->addWidget(new QLabel(U("yksikköä"), GroupBox2), 1, 1);
    drawing->setColumnStretch(1, 1);
    outer->addWidget(GroupBox2);

    GroupBox3 = Named(new QGroupBox(U("Mittauspiste"), this), "GroupBox3");
    auto* texts = new QGridLayout(GroupBox3);
    texts->addWidget(new QLabel(U("Mittauspisteen nimi:"), GroupBox3), 0, 0);
    EditBoxMeasPointName = Named(new QLineEdit(GroupBox3), "EditBoxMeasPointName");
    texts->addWidget(EditBoxMeasPointName, 1, 0);
    texts->addWidget(new QLabel(U("Yksikkö:"), GroupBox3), 2, 0);
    EditBoxUnit = Named(new QLineEdit(GroupBox3), "EditBoxUnit");
    texts->addWidget(EditBoxUnit, 3, 0);
    outer->addWidget(GroupBox3);
    outer->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button2 = Named(new QPushButton(U("OK"), this), "Button2");
    Button2->setDefault(true);
    Button1 = Named(new QPushButton(U("Peruuta"), this), "Button1");
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);
    outer->addLayout(buttons);

    connect(Button_Color, &QPushButton::clicked, this, &TFormMeasPointProperties::Button_ColorClick);
    connect(Button2, &QPushButton::clicked, this, &TFormMeasPointProperties::Button2Click);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
}

// Copies the point's settings into the widgets. A shift that is infinite or not a number is
// reported by a message and ends the fill before any field is set.
void TFormMeasPointProperties::FormCreate() {
    if (!m_MeasPoint) return;
    const TDrawingSettings* ds = m_MeasPoint->GetDrawingSettings();
    if (!std::isfinite(ds->shiftFactor)) {
        platform::ShowMessage("Anna siirtokerroin muodossa x,xx (erotinmerkki pilkku)!");
        return;
    }
    Edit_DrawingFactor->setText(U(platform::FloatToStr(ds->shiftFactor)));
    CSpinEdit_PenWidth->setValue(ds->penWidth);
    Panel_Color->SetColor(ds->penColor);
    EditBoxMeasPointName->setText(U(m_MeasPoint->GetName()));
    EditBoxUnit->setText(U(m_MeasPoint->GetUnit()));
    // An unknown stored style, say 9, selects nothing instead of a wrong entry. OK then stores -1,
    // which is drawn as a solid line.
    ComboBoxPenStyle->setCurrentIndex(ds->penStyle >= 0 && ds->penStyle < PEN_STYLE_COUNT ? ds->penStyle : -1);
}

// The choice is empty when the user cancels. A chosen colour goes to the panel alone; the point
// gets it in Button2Click.
void TFormMeasPointProperties::Button_ColorClick() {
    if (auto c = DialogChoices().color(this, Panel_Color->palette().color(QPalette::Window)))
        Panel_Color->SetColor(ToTColor(*c));
}

// Writes each field into the point and adds a flag for each kind of change. Flags are or-ed in, so
// ones already set on the point survive. Without a point the dialog just closes as accepted.
void TFormMeasPointProperties::Button2Click() {
    if (m_MeasPoint) {
        TDrawingSettings* ds = m_MeasPoint->GetDrawingSettings();
        // The settings are changed in place below, so the pen comparison at the end needs this
        // copy of the old values.
        const TDrawingSettings before = *ds;
        ds->penWidth = static_cast<std::uint8_t>(CSpinEdit_PenWidth->value());
        if (ds->penColor != Panel_Color->Color()) {
            ds->penColor = Panel_Color->Color();
            ds->changeFlags |= DS_COLOR_CHANGED;
        }
        // A decimal comma is taken as a point; text that is no number is 0.
        const QString text = Edit_DrawingFactor->text().replace(',', '.');
        // "3,5" becomes "3.5" and gives 3.5; "abc" gives no value, so both the stored shift and
        // the edit fall back to zero.
        const std::optional<double> offset = platform::ParseLeadingDouble(text.toStdString());
        if (offset && std::isfinite(*offset)) {
            ds->shiftFactor = *offset;
            Edit_DrawingFactor->setText(text);
        } else {
            ds->shiftFactor = 0.0;
            Edit_DrawingFactor->setText("0.0");
        }
        const std::string name = EditBoxMeasPointName->text().toStdString();
        if (name != m_MeasPoint->GetName()) {
            m_MeasPoint->SetName(name);
            ds->changeFlags |= DS_NAME_CHANGED;
        }
        const std::string unit = EditBoxUnit->text().toStdString();
        if (unit != m_MeasPoint->GetUnit()) {
            m_MeasPoint->SetUnit(unit);
            ds->changeFlags |= DS_UNIT_CHANGED;
        }
        ds->penStyle = ComboBoxPenStyle->currentIndex();
        // Width, style and shift share one flag, while colour, name and unit have their own.
        if (ds->penWidth != before.penWidth || ds->penStyle != before.penStyle ||
            ds->shiftFactor != before.shiftFactor)
            ds->changeFlags |= DS_PEN_CHANGED;
    }
    accept();
}

// Does nothing while the online manager polls, when there are no points, or when the lists offer
// no point. exec blocks until the dialog closes, so the code after it sees the point's new
// settings.
void EditPointProperties(QWidget* owner, const TTrendLinks& links, TPointLists& lists, TTrendSeries& trend) {
    if ((links.onlineManager && links.onlineManager->IsPolling()) || !links.points) return;
    CMeasurePoint* point = lists.PropertiesPoint();
    if (!point) return;
    TFormMeasPointProperties dialog(owner, point);
    if (dialog.exec() != QDialog::Accepted) return;
    // Name and unit may have changed, so both lists are filled again even if the user altered
    // nothing.
    lists.FillMeasPointList(true);
    lists.FillPollingList(true);
    // The flag is read from the point itself. A point that is not being polled is not recoloured
    // here.
    if (point->IsPolling() && (point->GetDrawingSettings()->changeFlags & DS_COLOR_CHANGED))
        trend.RecolourValues(point);
}
