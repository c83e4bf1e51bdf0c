/*
 * Makes TaskItem known to Qt by name and returns its type id.
 */
#include "taskitem.h"

int registerTaskItemMetaType()
{
    return qRegisterMetaType<TaskItem>("TaskItem");
}
