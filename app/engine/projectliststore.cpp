#include "projectliststore.h"

#include "appstate.h"
#include "xmloperate.h"

#include <QCoreApplication>
#include <QThread>

namespace {

void assertGuiThread()
{
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
}

} // namespace

void writeProjectList()
{
    assertGuiThread();
    XmlOperate().WriteProjectList(projectListFilePath(), g_projectList);
}

int projectListIndexOf(const QString &path)
{
    for (int i = 0; i < g_projectList.size(); ++i) {
        if (QString::compare(g_projectList.at(i).path, path, Qt::CaseSensitive) == 0)
            return i;
    }
    return -1;
}

bool addProjectListEntry(const ProjectItem &item, bool markExisting)
{
    assertGuiThread();
    const int existing = projectListIndexOf(item.path);
    if (existing >= 0) {
        if (!markExisting || g_projectList.at(existing).state == item.state)
            return false;
        g_projectList[existing].state = item.state;
    } else {
        g_projectList.append(item);
    }
    writeProjectList();
    return true;
}

bool removeProjectListEntry(int index)
{
    assertGuiThread();
    if (index < 0 || index >= g_projectList.size())
        return false;
    g_projectList.remove(index);
    writeProjectList();
    return true;
}

void clearProjectList()
{
    assertGuiThread();
    g_projectList.clear();
    writeProjectList();
}
