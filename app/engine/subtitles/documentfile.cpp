/*
 * Reads a subtitle or script file into an OpenedText for the editor. readTextFile() has
 * copyToTempFolder() fetch the text, notes line end and byte order mark, and then parses by
 * suffix. The other two readers run it on a thread and differ only in the events handled while
 * waiting.
 */
#include "documentfile.h"

#include "subtitleformats.h"
#include "textencoding.h"
#include "threadwait.h"

#include <QFile>
#include <QFileInfo>

namespace {

QString lowerSuffix(const QString &path)
{
    return QFileInfo(path).suffix().toLower();
}

// The line end of the file's first line; CRLF when it has none.
QByteArray firstLineEnd(const QByteArray &text)
{
    const int newline = text.indexOf('\n');
    // The first line feed decides: "a\r\nb\n" gives CRLF, and a text starting with a line feed
    // gives LF.
    return newline > 0 && text.at(newline - 1) == '\r' ? QByteArrayLiteral("\r\n")
        : newline >= 0                                  ? QByteArrayLiteral("\n")
                                                        : QByteArrayLiteral("\r\n");
}

bool startsWithUtf8Mark(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && hasUtf8Bom(file.read(3));
}

} // namespace

bool isSubRipFile(const QString &path)
{
    return lowerSuffix(path) == QLatin1String("srt");
}

bool isDocumentFile(const QString &path)
{
    const QString suffix = lowerSuffix(path);
    return suffix == QLatin1String("srt") || suffix == QLatin1String("txt");
}

OpenedText readTextFile(const QString &file)
{
    OpenedText opened;
    opened.userPath = file;
    opened.path = file;
    opened.subRip = isSubRipFile(file);
    QByteArray text;
    opened.encoding = copyToTempFolder(opened.path, &text, &opened.copy);
    opened.lineEnd = firstLineEnd(text);
    // Looks at the file the user chose, since opened.path may by now name the copy.
    opened.byteOrderMark = opened.encoding == ConvertedFromUtf8 && startsWithUtf8Mark(file);
    if (opened.subRip) {
        parseSubRipText(text, opened.entries);
    } else {
        // Scripts are read again from opened.path; only SubRip files are parsed from text.
        opened.tooLong = loadTextLines(opened.path, opened.entries);
        if (opened.tooLong)
            opened.entries.clear();
    }
    return opened;
}

namespace {

OpenedText readOnThread(const QString &file, QEventLoop::ProcessEventsFlags flags)
{
    OpenedText opened;
    // The lambda fills opened by reference, so this function may return only after the thread's
    // work is done.
    runOnThreadWaiting([&opened, file] { opened = readTextFile(file); }, flags);
    return opened;
}

} // namespace

OpenedText readTextFileAside(const QString &file)
{
    return readOnThread(file, QEventLoop::ExcludeUserInputEvents);
}

OpenedText readTextFileTakingInput(const QString &file)
{
    return readOnThread(file, QEventLoop::AllEvents);
}
