#pragma once

class QObject;

// Ends the event loop; windows and their worker threads are left to main.
// Close buttons call this instead of exit(), so nothing is torn down mid-job.
void quitApplication();

// Asks every running QThread below root to stop and waits up to waitMs for
// each. Returns true when none runs any more, so root may be deleted; a running
// QThread must never be destroyed.
bool stopWorkerThreads(QObject *root, int waitMs);
