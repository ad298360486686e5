#pragma once
// The icons of the viewer's tool buttons: the desktop theme's icon where it
// has one, otherwise one of Qt's own, so a button is never blank.
#include <QIcon>
#include <QStyle>

QIcon ToolIcon(const char* themeName, QStyle::StandardPixmap fallback);

// The collection button's icon while idle (start) and while collecting (stop).
QIcon StartCollectingIcon();
QIcon StopCollectingIcon();
