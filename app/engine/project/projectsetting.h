#pragma once

#include "srtentry.h"

#include <QString>
#include <QVector>

// One project (".qvpro"); members are named after their XML elements.
struct _ProjectSetting
{
    double CurrentPlayPos = 0;
    double TotalTime = 0;
    double TimeScaleValue = 0;
    double PlaySpeed = 0;
    double Volume = 0;
    QString MultimediaFile;
    QString ExportSrtFilePath;
    QString WavFilePath;
    QVector<SubtitleLine> SrtListData;
};
