#pragma once

#include "projectitem.h"

// Changes of g_projectList, each followed by a rewrite of "Prolist.xml". Each
// change starts from the file as it is now, so entries another running
// instance added are kept.
// GUI thread only: a worker hands its finished entry over by a queued signal,
// the receiver calls addProjectListEntry and then emits the hub's
// signal_UpdateList().

// Appends item unless an entry already has its path (case-sensitive). With
// markExisting such an entry takes item's state. True when the list changed
// (also by entries read from the file).
bool addProjectListEntry(const ProjectItem &item, bool markExisting = false);
// False for an index outside the list.
bool removeProjectListEntry(int index);
void clearProjectList();
void writeProjectList();
// First entry with the path (case-sensitive), -1 when none.
int projectListIndexOf(const QString &path);
