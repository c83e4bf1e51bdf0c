#pragma once

#include "srtentry.h"

#include <QVector>

class QWidget;

// Writes the open project (list, media, paths, player state) to its file,
// asking for a path when it has none; a failure is said to the user. True
// when the file was written.
bool saveOpenProject(QWidget *parent);

// The question of every road that leaves the open project: "保存" saves
// first, "不保存" goes on, "取消" (or a closed box) stays. True when the road
// may go on; a save that failed keeps everything.
bool askToSaveOpenProject(QWidget *parent);

// Media is open and the list changed since it was opened or last saved.
bool hasUnsavedList();
