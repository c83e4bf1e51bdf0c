#include "projectliststore.h"

#include "appstate.h"
#include "safefilewrite.h"
#include "xmloperate.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

QString s_notice;
bool s_unkeptDamageSaid = false;

// "Prolist.damaged-<time>.xml" beside the list, one no other file has.
QString asidePath(const QString &listPath)
{
    const QFileInfo list(listPath);
    const QString stem = QStringLiteral("%1/%2.damaged-%3")
                             .arg(list.absolutePath(), list.completeBaseName(),
                                  QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QString path = stem + QStringLiteral(".xml");
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QStringLiteral("%1-%2.xml").arg(stem).arg(n);
    return path;
}

enum class ListFile { Read, Missing, KeptAside, Damaged };

// Each file kept aside is said; one that could not be kept aside is read
// again at each change, and said once.
void noteDamage(int wholeEntries, const QString &aside)
{
    if (aside.isEmpty() && s_unkeptDamageSaid)
        return;
    s_unkeptDamageSaid = s_unkeptDamageSaid || aside.isEmpty();
    s_notice = wholeEntries > 0
        ? QStringLiteral("工程列表文件已损坏，已读出其中完整的%1个工程。").arg(wholeEntries)
        : QStringLiteral("工程列表文件已损坏，其中没有可读出的完整工程。");
    s_notice += aside.isEmpty() ? QStringLiteral("\n损坏的文件无法另存，工程列表文件保持原样。")
                                : QStringLiteral("\n损坏的文件已另存为“%1”。").arg(QFileInfo(aside).fileName());
}

// Reads the list file into list. A damaged one gives its whole entries and is
// copied aside (KeptAside); Damaged: the copy could not be made, so the file
// must not be replaced. A missing or unreadable file leaves list alone.
ListFile readListFile(QVector<ProjectItem> &list)
{
    const QString path = projectListFilePath();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return ListFile::Missing;
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return ListFile::Missing;
    const bool whole = readProjectListText(text, list);
    if (whole)
        return ListFile::Read;
    const QString aside = asidePath(path);
    const bool kept = writeFileSafely(aside, text);
    noteDamage(list.size(), kept ? aside : QString());
    return kept ? ListFile::KeptAside : ListFile::Damaged;
}

// Another running instance may have changed the file since this one read it:
// each change starts from the file, so a write keeps the other's entries.
// False when the file is damaged and could not be kept aside: it is not
// replaced then.
bool takeListFromFile()
{
    return readListFile(g_projectList) != ListFile::Damaged;
}

bool sameList(const QVector<ProjectItem> &a, const QVector<ProjectItem> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const ProjectItem &x, const ProjectItem &y) {
        return x.name == y.name && x.state == y.state && x.path == y.path;
    });
}

} // namespace

void loadProjectList()
{
    assertGuiThread();
    g_projectList.clear();
    if (readListFile(g_projectList) == ListFile::KeptAside)
        writeProjectList();
}

QString takeProjectListNotice()
{
    QString notice;
    notice.swap(s_notice);
    return notice;
}

bool writeProjectList()
{
    assertGuiThread();
    return XmlOperate().WriteProjectList(projectListFilePath(), g_projectList);
}

int projectListIndexOf(const QString &path)
{
    for (int i = 0; i < g_projectList.size(); ++i) {
        if (QString::compare(g_projectList.at(i).path, path, Qt::CaseSensitive) == 0)
            return i;
    }
    return -1;
}

bool addProjectListEntry(const ProjectItem &item, bool markExisting, bool *written)
{
    assertGuiThread();
    const QVector<ProjectItem> shown = g_projectList;
    bool ok = takeListFromFile();
    const int existing = projectListIndexOf(item.path);
    if (existing < 0) {
        g_projectList.append(item);
        ok = ok && writeProjectList();
    } else if (markExisting && g_projectList.at(existing).state != item.state) {
        g_projectList[existing].state = item.state;
        ok = ok && writeProjectList();
    }
    if (written)
        *written = ok;
    return !sameList(shown, g_projectList);
}

bool removeProjectListEntry(int index)
{
    assertGuiThread();
    if (index < 0 || index >= g_projectList.size())
        return false;
    const QString path = g_projectList.at(index).path;
    const bool fromFile = takeListFromFile();
    const int onDisk = projectListIndexOf(path);
    if (onDisk >= 0)
        g_projectList.remove(onDisk);
    if (fromFile)
        writeProjectList();
    return true;
}

void clearProjectList()
{
    assertGuiThread();
    g_projectList.clear();
    writeProjectList();
}
