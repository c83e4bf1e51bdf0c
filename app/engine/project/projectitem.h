#pragma once

#include <QString>

// One entry of the project list ("Prolist.xml").
struct ProjectItem
{
    QString name;
    bool state = false;  // the project's subtitles have been generated
    QString path;        // the project file
};
