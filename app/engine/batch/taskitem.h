#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

#include <cstdint>

// A video conversion job as the conversion page hands it to the task page.
struct TaskItem
{
    QString name;  // job id: "yyyyMMddhhmmss" of its creation
    int32_t seq = 0;
    int32_t type = 0;  // TaskTypeConversion
    QString source;
    QString subtitle;  // empty: nothing to burn in
    QString output;
    int32_t progress = 0;
    int32_t state = 0;  // 0 waiting, 1 started at once
    QString status;
    QString spare;
    QStringList args;  // ffmpeg arguments without the program name
};

Q_DECLARE_METATYPE(TaskItem)

// Registers TaskItem for queued connections; safe to call more than once.
int registerTaskItemMetaType();
