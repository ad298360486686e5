/*
 * Takes toolbar icons from the desktop theme by name, with the application style's standard pixmap
 * as the fallback.
 */
#include "ToolIcons.h"

#include <QApplication>

QIcon ToolIcon(const char* themeName, QStyle::StandardPixmap fallback) {
    return QIcon::fromTheme(QString::fromLatin1(themeName), QApplication::style()->standardIcon(fallback));
}

QIcon StartCollectingIcon() { return ToolIcon("media-playback-start", QStyle::SP_MediaPlay); }
QIcon StopCollectingIcon() { return ToolIcon("media-playback-stop", QStyle::SP_MediaStop); }
