#pragma once

#include <QString>

// Points the program-wide data root and work folder at the test's own
// folders (APPDATA and TMPDIR are set per test by CTest), and the services'
// addresses at a loopback port of this process that refuses connections.
void initTestFolders();

// Path of a file under the source tree's tests/ folder.
QString testSourcePath(const QString &relative);
