#pragma once
// Pieces the viewer's dialogs share: the colour swatch panel, and the
// answers of the standard colour, file and folder dialogs. The viewer shows
// the Qt dialogs; tests put their own answers in place.
#include <QColor>
#include <QFrame>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// A TColor (0x00BBGGRR) from a Qt colour.
int ToTColor(const QColor& color);

// A panel that shows one colour, held as a TColor.
class TColorPanel : public QFrame {
public:
    explicit TColorPanel(QWidget* parent);
    int Color() const { return m_Color; }
    void SetColor(int color);
private:
    int m_Color = 0;
};

struct TDialogChoices {
    // The colour dialog opened on initial; nullopt when cancelled.
    std::function<std::optional<QColor>(QWidget* parent, const QColor& initial)> color;
    // A file to open (it need not exist), starting in folder, with a filter
    // in the form "Jpg files (*.jpg)|*.jpg" ("" = all files); nullopt when cancelled.
    std::function<std::optional<QString>(QWidget* parent, const QString& folder, const QString& filter)> file;
    // A folder, starting in folder; a typed folder that does not exist is
    // created after asking; nullopt when cancelled.
    std::function<std::optional<QString>(QWidget* parent, const QString& folder)> folder;
};

// The standard dialogs.
TDialogChoices QtDialogChoices();
// The process-wide choices (the standard dialogs until replaced).
const TDialogChoices& DialogChoices();
// Installs choices and returns the ones they replace.
TDialogChoices SetDialogChoices(TDialogChoices choices);
