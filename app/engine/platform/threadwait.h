#pragma once

#include <QEventLoop>

#include <functional>

// Runs work on a thread of its own while this thread's event loop goes on
// with flags; returns once work is done. AllEvents: the window takes input
// meanwhile, so the caller must expect anything to have happened.
void runOnThreadWaiting(const std::function<void()> &work, QEventLoop::ProcessEventsFlags flags);
