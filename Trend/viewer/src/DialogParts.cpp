/*
 * Holds the small parts the dialogs share: colour conversion, a colour panel, and the colour, file
 * and folder choosers. The choosers are three callables in one TDialogChoices object, and callers
 * reach them through DialogChoices(). SetDialogChoices swaps the whole set at run time. Each
 * chooser answers with an empty optional when the user cancels, so a caller can tell a cancel from
 * a chosen value.
 */
#include "DialogParts.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QStringList>

#include "SettingsDialog.h"
#include "TrendSeries.h"
#include "platform/MessageBox.h"

// Red goes to the lowest byte and blue to the third, so (255, 128, 0) becomes 255 + 128 * 256 =
// 33023. Alpha is dropped.
int ToTColor(const QColor& color) { return color.red() | (color.green() << 8) | (color.blue() << 16); }

TColorPanel::TColorPanel(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setAutoFillBackground(true);
    SetColor(0);
}

void TColorPanel::SetColor(int color) {
    m_Color = color;
    QPalette p = palette();
    p.setColor(QPalette::Window, FromTColor(color));
    setPalette(p);
}

namespace {

// "Jpg files (*.jpg)|*.jpg" as Qt's "Jpg files (*.jpg)".
QString QtFilter(const QString& filter) {
    if (filter.isEmpty()) return {};
    const QStringList parts = filter.split('|');
    QStringList out;
    // The parts are read in pairs of caption and masks, and a last part without a pair is skipped.
    // "Pics|*.jpg;*.png" becomes "Pics (*.jpg *.png)", as Qt separates masks with spaces.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString masks = QString(parts[i + 1]).replace(';', ' ');
        out << (parts[i].contains("(" + masks + ")") ? parts[i] : parts[i] + " (" + masks + ")");
    }
    return out.join(";;");
}

// The folder dialog, which offers to create a typed folder that is missing
// instead of refusing it.
class TFolderDialog : public QFileDialog {
public:
    TFolderDialog(QWidget* parent, const QString& folder) : QFileDialog(parent, QString(), folder) {
        setFileMode(QFileDialog::Directory);
        setOption(QFileDialog::ShowDirsOnly);
        // Qt's own widget dialog hands the typed name to accept() below before the folder has to
        // exist.
        setOption(QFileDialog::DontUseNativeDialog);
    }
    void accept() override {
        const QStringList chosen = selectedFiles();
        if (!chosen.isEmpty() && !QDir(chosen.first()).exists()) {
            const std::string path = QDir::cleanPath(chosen.first()).toStdString();
            const platform::MsgResult answer = platform::ShowMessageBox(
                {"Kansiota " + path + " ei ole. Luodaanko se?", "", platform::MsgButtons::YesNo,
                 platform::MsgIcon::Question});
            // Returning without the base accept() keeps the dialog open, so another folder can be
            // chosen.
            if (answer != platform::MsgResult::Yes) return;
            if (!CreateFolderPath(path)) {
                platform::ShowMessage("Kansion " + path + " luominen epäonnistui");
                return;
            }
        }
        QFileDialog::accept();
    }
};

// Built on the first call, so it is ready whichever caller comes first.
TDialogChoices& Current() {
    static TDialogChoices choices = QtDialogChoices();
    return choices;
}

}  // namespace

TDialogChoices QtDialogChoices() {
    TDialogChoices c;
    c.color = [](QWidget* parent, const QColor& initial) -> std::optional<QColor> {
        const QColor chosen = QColorDialog::getColor(initial, parent);
        // getColor reports a cancel as an invalid colour.
        if (!chosen.isValid()) return std::nullopt;
        return chosen;
    };
    c.file = [](QWidget* parent, const QString& folder, const QString& filter) -> std::optional<QString> {
        QFileDialog dialog(parent, QString(), folder, QtFilter(filter));
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return dialog.selectedFiles().first();
    };
    c.folder = [](QWidget* parent, const QString& folder) -> std::optional<QString> {
        TFolderDialog dialog(parent, folder);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return QDir::cleanPath(dialog.selectedFiles().first());
    };
    return c;
}

const TDialogChoices& DialogChoices() { return Current(); }

// Hands back the replaced set, which the caller can pass in again to restore it.
TDialogChoices SetDialogChoices(TDialogChoices choices) {
    TDialogChoices old = std::move(Current());
    Current() = std::move(choices);
    return old;
}
