#pragma once

#include <functional>

class CotentWidget;
class QApplication;

// What a caller of runQuvexa may add: onShown runs once the main window is
// shown, onRefused when the work folder cannot be used (before the refusal
// message is shown).
struct StartHooks
{
    std::function<void(CotentWidget *window)> onShown;
    std::function<void()> onRefused;
};

// The program: Qt's translations, fonts and style, the private work folder,
// settings and the main window; returns the exit code.
int runQuvexa(QApplication &app, const StartHooks &hooks = {});
