#pragma once

class QString;

// Shows a file in the desktop's file manager with the file selected (the
// freedesktop FileManager1 D-Bus interface), or opens its folder where no file
// manager answers. Returns false, doing nothing, when the file does not exist.
bool showInFolder(const QString &path);
