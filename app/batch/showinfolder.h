#pragma once

#include <QString>

// Shows the file selected in the desktop's file manager
// (org.freedesktop.FileManager1.ShowItems); opens its folder when no file
// manager answers.
void showFileInFolder(const QString &path);
