#pragma once

#include <QString>

// The data root: APPDATA when set, else the user's configuration folder.
QString dataRootFolder();

// Creates (or checks) a folder that only the current user may use: owned by
// this user, mode 0700. Returns false with a readable reason otherwise.
bool ensurePrivateFolder(const QString &path, QString *error = nullptr);

// "<temp>/<baseName>-<uid>", the per-user form of a work folder name.
QString privateTempFolderPath(const QString &baseName);

// A fresh private subfolder of parent for one job's work files; empty on failure.
QString createJobFolder(const QString &parent);

// ffmpeg: QUVEXA_FFMPEG, then beside the executable, then PATH; empty when none.
QString ffmpegProgram();
// ffprobe, found the same way as ffmpeg (QUVEXA_FFPROBE first).
QString ffprobeProgram();
