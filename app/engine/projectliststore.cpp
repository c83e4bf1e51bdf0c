/*
 * Keeps g_projectList and the project list file in step. Adding and removing first reload the list
 * from the file, then find the entry by its path, change it and write the whole list back.
 * Clearing skips the reload, so it also drops entries that only the file held.
 */
#include "projectliststore.h"

#include "appstate.h"
#include "xmloperate.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace {

void assertGuiThread()
{
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
}

// Another running instance may have changed the file since this one read it:
// each change starts from the file, so a write keeps the other's entries.
void takeListFromFile()
{
    QVector<ProjectItem> onDisk;
    // A failed read leaves g_projectList as it was, so the change then starts from the list in
    // memory.
    if (XmlOperate().ReadProjectList(projectListFilePath(), onDisk))
        g_projectList = onDisk;
}

bool sameList(const QVector<ProjectItem> &a, const QVector<ProjectItem> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const ProjectItem &x, const ProjectItem &y) {
        return x.name == y.name && x.state == y.state && x.path == y.path;
    });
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
    // Kept from before the reload, so the result is also true when only the file brought something
    // new.
    const QVector<ProjectItem> shown = g_projectList;
    takeListFromFile();
    const int existing = projectListIndexOf(item.path);
    if (existing < 0) {
        g_projectList.append(item);
        writeProjectList();
    } else if (markExisting && g_projectList.at(existing).state != item.state) {
        g_projectList[existing].state = item.state;
        writeProjectList();
    }
    return !sameList(shown, g_projectList);
}

bool removeProjectListEntry(int index)
{
    assertGuiThread();
    if (index < 0 || index >= g_projectList.size())
        return false;
    // index counts in the list before the reload, which can move or drop entries; only the path
    // still finds the right one afterwards.
    const QString path = g_projectList.at(index).path;
    takeListFromFile();
    const int onDisk = projectListIndexOf(path);
    if (onDisk >= 0)
        g_projectList.remove(onDisk);
    writeProjectList();
    return true;
}

void clearProjectList()
{
    assertGuiThread();
    g_projectList.clear();
    writeProjectList();
}
