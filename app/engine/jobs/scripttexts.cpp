/*
 * Reads script files into lines and puts the user's own wording back into entries that returned in
 * the service's code page. The sent and written lists are paired by index, and a cursor moves
 * forward through the script so that repeated lines are matched in order.
 */
#include "scripttexts.h"

#include <QFile>
#include <QHash>
#include <QVector>

#include <algorithm>

QList<QByteArray> textFileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

void restoreScriptTexts(SrtEntryList &entries, const ScriptTexts &script)
{
    if (script.sent.size() != script.written.size() || script.sent == script.written)
        return;
    // Every script line where each sent text occurs, in order.
    QHash<QByteArray, QVector<int>> linesOf;
    for (int i = 0; i < script.sent.size(); ++i)
        linesOf[script.sent[i].trimmed()].append(i);

    int next = 0;  // the service keeps the script's order
    for (SrtEntry &entry : entries) {
        const auto found = linesOf.constFind(entry.text.toByteArray().trimmed());
        if (found == linesOf.constEnd())
            continue;
        const auto line = std::lower_bound(found->begin(), found->end(), next);
        if (line == found->end())
            continue;
        const QByteArray &sent = script.sent[*line];
        const QByteArray &written = script.written[*line];
        if (sent != written)
            entry.text = entry.text == sent ? written : written.trimmed();
        next = *line + 1;
    }
}
