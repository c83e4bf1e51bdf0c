#pragma once

#include <QString>
#include <QStringList>

#include <functional>

struct PrepareControl;

// What a preparation is handed by the program: the ffmpeg to run, and where
// its work files go: a fresh private job folder made in the work folder
// before and removed after, through the program's calls (which keep a record
// of them for the next start should this run crash).
struct AudioTools
{
    QString ffmpeg;  // empty: none was found
    std::function<QString()> makeJobFolder;  // empty when none could be made
    std::function<void(const QString &folder)> removeJobFolder;
};

// ffmpeg argument lists (without the program name) of the three steps.
QStringList extractAudioArguments(const QString &source, const QString &output);
QStringList resampleArguments(const QString &input, const QString &output);
QStringList gainArguments(const QString &input, const QString &output, float gain);
// The gain with two decimals, independent of the C locale: 3.2767 -> "3.28".
QString formatGain(float gain);

// Gain that brings the loudest 16-bit sample of a WAV near full scale: false
// (no gain) when the file does not load, is silent or peaks at 20000 or more.
bool measureNormalizeGain(const QString &path, float *gain);

// Makes destination a 16 kHz mono 16-bit PCM WAV of the source's first audio
// stream, raising a quiet one's volume. One preparation runs at a time; the
// work files live in a job folder of the tools'. Any old destination is
// removed first. 0 on success, -1 when no destination could be made or the
// control cancelled it.
int prepareAudio(const AudioTools &tools, const QString &source, const QString &destination,
                 PrepareControl *control = nullptr);
// False when either path is empty or the preparation failed.
bool convertToWav(const AudioTools &tools, const QString &source, const QString &destination);
