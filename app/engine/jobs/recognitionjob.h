#pragma once

#include "srtentry.h"

#include <QString>

#include <functional>

// What a job returns when its thread was asked to stop before the audio went
// out: nothing was sent, so it can start again from the beginning.
constexpr int kSrtJobStopped = -3;

// One progress step of a cloud job, valid only during the callback.
// stage: 1 uploading audio, 2 uploading script, 3 service at work,
// 4 result received (total 1, pos 1: finished); 0 when the text had no stage.
struct SrtProgressInfo
{
    int stage = 0;
    int total = 0;
    int pos = 0;
    void *owner = nullptr;
};

using SrtProgressCallback = int (*)(SrtProgressInfo *info);

// Prepares the media's 16 kHz mono WAV, sends it (with the script for an
// alignment) and parses the service's result. recognition: true sends no
// script. Runs on the calling thread. On success entries is replaced by the
// result and 0 returned; on failure entries is left alone and the library's
// status code is returned, or -2 when it gave none. The WAV used is stored in
// *wavPath when given. An interruption of the calling thread stops the audio
// preparation, and the job before it sends anything (kSrtJobStopped). Progress reaches the callback on a new stage or a new
// whole percent; stage 4 comes after the result is in entries.
int runRecognitionJob(const QString &mediaPath, const QString &scriptPath, const QString &session,
                      const QString &userName, bool recognition, SrtEntryList &entries,
                      SrtProgressCallback callback, void *owner, QString *wavPath = nullptr);

// What one cloud job works on, copied on the GUI thread when it starts.
struct SrtJobInput
{
    QString mediaPath;
    QString scriptPath;
    QString session;
    QString userName;
    bool recognition = false;
};

// The job driver as a worker thread calls it; runSrtJob by default.
using SrtJobDriver = std::function<int(const SrtJobInput &input, SrtEntryList &entries,
                                       SrtProgressCallback callback, void *owner, QString *wavPath)>;

// runRecognitionJob with the fields of input.
int runSrtJob(const SrtJobInput &input, SrtEntryList &entries, SrtProgressCallback callback, void *owner,
              QString *wavPath);

// Size of a file in bytes as the job reports it, 0 when it cannot be examined.
qint64 mediaFileSize(const QString &path);

// The progress text of a job stage.
QString jobStageText(int stage);

// What a failed job shows: the library's text of its status code.
QString jobErrorText(int code);

// The library's status code when it could not open the WAV or the script.
constexpr int kSrtJobFileOpenError = 9;

// jobErrorText, and for a file the library could not open, which file and
// why: "文件打开错误：“a.mp4”不存在" (or 无法读取, 不是可用的音视频文件).
// wavPath: the WAV the job sent, empty when not known.
QString jobFailureText(int code, const QString &mediaPath, const QString &scriptPath,
                       const QString &wavPath = QString());

// Reads the library's "total,pos,stage" progress text.
SrtProgressInfo parseProgressText(const char *text);
