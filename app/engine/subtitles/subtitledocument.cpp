#include "subtitledocument.h"

#include "appstate.h"
#include "textencoding.h"

#include <QMutexLocker>
#include <QThreadPool>

namespace {

// Lines from this many on are freed by a worker: a million take tens of
// milliseconds (a reference per text, their blocks handed back to the
// system), and the removal of their file's copy as much again.
const int kFreedByWorkerFrom = 50000;

// Frees what a replacement took out of place (its lines and the hold on
// their file's copy); that of a long list is freed away from the window.
void freeReplaced(DocumentContent &old)
{
    if (old.lines.size() >= kFreedByWorkerFrom) {
        QThreadPool::globalInstance()->start(
            [lines = std::move(old.lines), copy = std::move(old.textCopy)]() mutable {
                lines = SrtEntryList();
                copy.reset();
            });
    }
    old.lines = SrtEntryList();
    old.textCopy.reset();
}

} // namespace

SubtitleDocument &SubtitleDocument::instance()
{
    static SubtitleDocument *document = new SubtitleDocument;
    return *document;
}

// Callers hold g_srtEntriesMutex. The target gets a new id, so that a
// write-back that copied the old one never marks the new one written.
void SubtitleDocument::putInPlace(DocumentContent &content)
{
    assertGuiThread();
    g_srtEntries.swap(content.lines);
    // The copy no longer named goes with content, outside the lock.
    if (content.textCopy || content.textPath != g_textPath)
        m_textCopy.swap(content.textCopy);
    g_textPath = content.textPath;
    g_textEncoding = content.textEncoding;
    ++m_revision;
    g_writeBackTarget = content.writeBack;
    g_writeBackTarget.id = ++m_lastTargetId;
    ++m_replacements;
}

// The generation half of a replacement: callers have moved the revision
// first (putInPlace or an edit), see g_srtListGeneration.
void SubtitleDocument::replacedNow()
{
    ++g_srtListGeneration;
    emit replaced();
}

void SubtitleDocument::replace(DocumentContent content, Saved saved)
{
    {
        QMutexLocker locker(&g_srtEntriesMutex);
        if (!content.writeBack.path.isEmpty()) {
            content.writeBack.revision = m_revision + 1;
            content.writeBack.stamp = fileStampOf(content.writeBack.path);
            content.writeBack.problemSaid = false;
        }
        putInPlace(content);
        if (saved == Saved::Yes)
            m_savedRevision = m_revision.load();
    }
    // What was replaced is freed outside the lock.
    freeReplaced(content);
    replacedNow();
}

void SubtitleDocument::open(OpenedText opened, OpenedFor purpose)
{
    assertGuiThread();
    g_scriptLineTooLong = opened.tooLong;
    DocumentContent content;
    content.lines.swap(opened.entries);
    content.textPath = opened.path;
    content.textEncoding = opened.encoding;
    content.textCopy = std::move(opened.copy);
    // A UTF-8 file is read through its local copy, but edits go to the
    // user's own file, in its own line ends.
    if (purpose == OpenedFor::Editing && opened.subRip && opened.encoding != ConversionFailed) {
        content.writeBack.path = opened.userPath;
        content.writeBack.codecName = writeBackCodecFor(opened.encoding);
        if (opened.encoding == ConvertedFromUtf8) {
            content.writeBack.lineEnd = opened.lineEnd;
            content.writeBack.byteOrderMark = opened.byteOrderMark;
        }
    }
    replace(std::move(content), purpose == OpenedFor::Editing ? Saved::Yes : Saved::No);
}

bool SubtitleDocument::edit(const LineChange &change, Views views)
{
    bool changed = false;
    {
        QMutexLocker locker(&g_srtEntriesMutex);
        changed = change(g_srtEntries);
        if (changed)
            ++m_revision;
    }
    if (changed && views == Views::Rebuild)
        replacedNow();
    return changed;
}

void SubtitleDocument::announceRowsChanged()
{
    replacedNow();
}

void SubtitleDocument::markSaved()
{
    m_savedRevision = m_revision.load();
}

bool SubtitleDocument::isChangedSinceSaved() const
{
    return m_revision != m_savedRevision;
}

quint64 SubtitleDocument::revision() const
{
    return m_revision;
}

DocumentSnapshot SubtitleDocument::snapshot() const
{
    DocumentSnapshot snapshot;
    QMutexLocker locker(&g_srtEntriesMutex);
    snapshot.content.lines = g_srtEntries;
    snapshot.content.textPath = g_textPath;
    snapshot.content.textCopy = m_textCopy;
    snapshot.content.textEncoding = g_textEncoding;
    snapshot.content.writeBack = g_writeBackTarget;
    snapshot.writtenBack = g_writeBackTarget.revision == m_revision;
    snapshot.saved = m_savedRevision == m_revision;
    return snapshot;
}

void SubtitleDocument::restore(DocumentSnapshot snapshot)
{
    assertGuiThread();
    {
        QMutexLocker locker(&g_srtEntriesMutex);
        putInPlace(snapshot.content);
        // Revisions only grow: one below the current never equals a later one.
        g_writeBackTarget.revision = snapshot.writtenBack ? m_revision.load() : m_revision - 1;
        if (snapshot.saved)
            m_savedRevision = m_revision.load();
        g_scriptLineTooLong = false;
    }
    freeReplaced(snapshot.content);
    replacedNow();
}

SubtitleDocument::WriteBackWork SubtitleDocument::writeBackWork() const
{
    WriteBackWork work;
    QMutexLocker locker(&g_srtEntriesMutex);
    work.lines = g_srtEntries;
    work.target = g_writeBackTarget;
    work.revision = m_revision;
    return work;
}

void SubtitleDocument::noteWrittenBack(quint64 targetId, quint64 revision, const FileStamp &stamp)
{
    QMutexLocker locker(&g_srtEntriesMutex);
    if (g_writeBackTarget.id != targetId)
        return;
    g_writeBackTarget.revision = revision;
    g_writeBackTarget.stamp = stamp;
}

bool SubtitleDocument::claimProblemNotice(quint64 targetId)
{
    QMutexLocker locker(&g_srtEntriesMutex);
    if (g_writeBackTarget.id != targetId || g_writeBackTarget.problemSaid)
        return false;
    g_writeBackTarget.problemSaid = true;
    return true;
}
