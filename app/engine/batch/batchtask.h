#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// Task types of a row and of a conversion job.
enum TaskType : int32_t { TaskTypeMedia = 0, TaskTypeAlignment = 1, TaskTypeRecognition = 2, TaskTypeConversion = 3 };

// One row of the task table.
struct BatchTask
{
    QString id;
    int32_t number = 0;  // 1-based row number shown in the table
    QString mediaPath;
    QString scriptPath;  // empty: none
    QString outputPath;
    int32_t percent = 0;
    QString statusText;
    bool taken = false;   // handed to a worker
    bool queued = false;  // waiting to run or running
    int32_t type = TaskTypeMedia;  // TaskTypeConversion or TaskTypeMedia
    QStringList arguments;  // ffmpeg arguments of a conversion row
    QString failure;        // why the row failed, shown as its tooltip
};
