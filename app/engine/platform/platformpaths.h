#pragma once

#include <QString>

#include <memory>

struct AudioTools;

// The data root: APPDATA when set, else the user's configuration folder.
QString dataRootFolder();

// Creates (or checks) a folder that only the current user may use: owned by
// this user, mode 0700. Returns false with a readable reason otherwise.
bool ensurePrivateFolder(const QString &path, QString *error = nullptr);

// "<temp>/<baseName>-<uid>", the per-user form of a work folder name.
QString privateTempFolderPath(const QString &baseName);

// What start-up made of the private work folder.
struct WorkFolderCheck
{
    QString path;
    bool usable = false;
    bool repaired = false;  // it was ours but open to others, and is 0700 now
    QString reason;         // why it cannot be used, in the program's words
};

// Creates or checks privateTempFolderPath(baseName) at start-up. A folder of
// ours with group or world access is set back to 0700, unless files of other
// users are already in it. Refused: a missing temporary folder, a file or
// symbolic link in the folder's place, a folder of another user.
WorkFolderCheck prepareWorkFolder(const QString &baseName);

// A fresh private subfolder of parent for one job's work files, listed in
// the run's record until removeJobFolder; empty on failure.
QString createJobFolder(const QString &parent);
void removeJobFolder(const QString &path);

// A job folder that goes with the last copy of its hold (on that copy's thread).
using JobFolderHold = std::shared_ptr<const QString>;
JobFolderHold holdJobFolder(const QString &path);

// ffmpeg: QUVEXA_FFMPEG, then beside the executable, then PATH; empty when none.
QString ffmpegProgram();
// ffprobe, found the same way as ffmpeg (QUVEXA_FFPROBE first).
QString ffprobeProgram();

// What audio preparations run with: ffmpegProgram(), and job folders made in
// g_tempWavFolder (a private folder) with createJobFolder.
AudioTools programAudioTools();
