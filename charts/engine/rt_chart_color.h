#pragma once

#include <QColor>
#include <QPalette>
#include <QtGlobal>

namespace charts {

// Colours travel through the chart as Windows colour values: red + 256·green +
// 65536·blue (&H00BBGGRR). A value with the top bit set names a system colour by
// its index (&H80000005 the window background, &H8000000A the active border ...),
// which here comes from the widget palette.
using WinColor = quint32;

QColor colorFromWin(WinColor value, const QPalette& palette);
WinColor winFromColor(const QColor& color);

}  // namespace charts
