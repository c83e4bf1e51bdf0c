#pragma once

#include <QColor>
#include <QRgb>

// The program's shared colours; every file that includes this has its own copy.
static const QColor g_colorTagBlue(42, 120, 228, 255);
static const QColor g_colorTagGreen(0, 158, 17, 255);
static const QColor g_colorTagGray(102, 102, 102, 255);
// The same grey as a value: code that keeps no QColor needs no GUI library.
constexpr QRgb kTagGrayRgb = qRgba(102, 102, 102, 255);
static const QColor g_colorTagRed(212, 49, 49, 255);
static const QColor g_colorRowSelected(204, 226, 243, 255);
static const QColor g_colorTagYellow(255, 153, 7, 255);
static const QColor g_colorSlate(55, 90, 119, 255);
static const QColor g_colorBrightRed(240, 0, 0, 255);
static const QColor g_colorMintTranslucent(60, 241, 175, 20);
static const QColor g_colorMint(60, 241, 175, 255);
static const QColor g_colorWhiteTranslucent(255, 255, 255, 20);
static const QColor g_colorWhite(255, 255, 255, 255);
static const QColor g_colorBlack(0, 0, 0, 255);
static const QColor g_colorGrayBlue(156, 182, 203, 255);
