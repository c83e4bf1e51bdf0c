#pragma once

#include "projectitem.h"

#include <QString>

// Changes of g_projectList, each followed by a rewrite of "Prolist.xml". Each
// change starts from the file as it is now, so entries another running
// instance added are kept. A damaged file (cut short, not a list) is first
// kept aside under a name of its own, "Prolist.damaged-<time>.xml"; the list
// goes on with every whole entry it still held.
// GUI thread only: a worker hands its finished entry over by a queued signal,
// the receiver calls addProjectListEntry and then emits the hub's
// signal_UpdateList().

// Start-up read of the file into g_projectList; a missing or unreadable file
// leaves it empty. The entries read from a damaged file are written at once.
void loadProjectList();

// Appends item unless an entry already has its path (case-sensitive). With
// markExisting such an entry takes item's state. True when the list changed
// (also by entries read from the file). written (optional): false when the
// file needed writing and was not written.
bool addProjectListEntry(const ProjectItem &item, bool markExisting = false, bool *written = nullptr);
// False for an index outside the list.
bool removeProjectListEntry(int index);
void clearProjectList();
// False when the file could not be written.
bool writeProjectList();
// First entry with the path (case-sensitive), -1 when none.
int projectListIndexOf(const QString &path);

// The text telling the user that the list file was damaged, once per damage;
// empty when there is nothing (more) to say.
QString takeProjectListNotice();
