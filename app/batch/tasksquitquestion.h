#pragma once

#include <QString>

// What the task page has in hand when the program is about to quit.
struct TasksAtQuit
{
    bool alignmentRunning = false;
    bool audioSent = false;  // the running alignment's audio went out: it is charged
    bool conversionRunning = false;
    int waiting = 0;  // rows that wait for their turn
};

// The question asked before quitting, saying what is lost; empty when
// nothing runs.
QString tasksQuitQuestion(const TasksAtQuit &tasks);
