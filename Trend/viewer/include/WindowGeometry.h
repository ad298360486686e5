#pragma once
// The main window's stored place and size, made safe to use: any integer the
// INI file holds (huge, negative) gives a rectangle inside the screen's
// available area, shrunk when it does not fit there (never below the
// window's minimum size), with no arithmetic that could overflow.
#include <QRect>

struct TStoredGeometry {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

QRect FitToScreen(const TStoredGeometry& stored, const QRect& available, int minWidth, int minHeight);
