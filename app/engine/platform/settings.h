#pragma once

#include <QString>

// "<data root>/Quvexa/Config.ini"; empty while the data root is unknown.
QString configFilePath();

// One key of "Config.ini", e.g. "/BaseSet/FolderPath"; written at once.
// Nothing is written while the data root is unknown.
void setConfigValue(const QString &key, const QString &value);
// The stored text; empty when the key (or the file) is missing.
QString getConfigValue(const QString &key);

// Makes the folder of filePath the one file dialogs open in, now and at the
// next start (g_folderPath, "/BaseSet/FolderPath").
void rememberFolderOf(const QString &filePath);

// Start-up load of the "/BaseSet/" keys into the program-wide variables;
// missing keys are written with their defaults. A clear-text password left
// in the file is moved to the password store and blanked.
void loadBaseSettings();

// True when loadBaseSettings found no password store answering for the
// remembered user.
bool passwordStoreUnanswered();
