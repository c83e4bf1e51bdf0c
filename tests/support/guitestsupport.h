#pragma once

#include "srtentry.h"

#include <QObject>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <functional>

// Makes the running test abort on any "QObject::connect" warning (a signal or
// slot that does not exist, or mismatched arguments). Call once at the start of
// every GUI test, e.g. from initTestCase().
void failOnConnectWarnings();

// Number of warnings seen so far that start with the given prefix.
int countWarnings(const char *prefix);

// Lets the event loop run until every account request started through
// runAccountRequest has handed its outcome over (and any request that
// outcome started in turn). False when that takes longer than timeoutMs.
bool waitForAccountRequests(int timeoutMs = 30000);

// Runs `close` from inside an event loop of its own, as a close from the
// window system arrives; true when it asked the program to quit. A quit is
// then carried through (aboutToQuit is said, as at the program's end), so
// later loops run again.
bool closeAsksToQuit(const std::function<void()> &close);

// Clears what an editor window left in the program's state after it was
// deleted: the running job's mark, the opened media and project, and the
// document (an empty one, saved).
void clearEditorState();

// The open document's lines as a project file holds them.
QVector<SubtitleLine> documentProjectLines();

// The child of the given name; aborts the test when there is none.
template <typename T>
T *child(QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}
