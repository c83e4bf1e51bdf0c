#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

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
    int32_t type = 0;     // 3 video conversion, 0 alignment or recognition
    QStringList arguments;  // ffmpeg arguments of a conversion row
    QString failure;        // why the row failed, shown as its tooltip
};
