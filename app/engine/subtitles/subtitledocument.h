#pragma once

#include "documentfile.h"
#include "srtentry.h"
#include "textencoding.h"
#include "writebacktarget.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

// What a switch puts in place of the open document.
struct DocumentContent
{
    SrtEntryList lines;
    QString textPath;        // the subtitle or script file read (a UTF-8 file's local copy)
    TextFileConversion textEncoding = ConversionFailed;  // as copyToTempFolder read it
    JobFolderHold textCopy;  // keeps a copy; none with the open text file's path keeps its copy
    WriteBackTarget writeBack;  // path empty: the lines belong to no file the user opened
};

// The document as it was before a job, to put back when the job does not
// replace it.
struct DocumentSnapshot
{
    DocumentContent content;
    bool writtenBack = true;  // unchanged since read or last written back
    bool saved = true;        // unchanged since opened or last saved
};

// The one owner of the subtitle document open in the editor: its lines
// (g_srtEntries, under g_srtEntriesMutex), the text file and encoding
// (g_textPath, g_textEncoding), the write-back target (g_writeBackTarget), the
// change and saved marks and the generation of time blocks. Only this class
// writes them. Each operation changes lines, marks and target in one locked
// step, so the write-back thread never sees lines with another file's target.
// Operations run on the GUI thread; the write-back's run on its own thread.
class SubtitleDocument : public QObject
{
    Q_OBJECT
public:
    enum class Saved { Yes, No };
    enum class Views { Keep, Rebuild };
    // Editing: a SubRip file is written back once edited. Job: a script (or
    // any file) a job is about to use is never written back.
    enum class OpenedFor { Editing, Job };
    using LineChange = std::function<bool(SrtEntryList &lines)>;

    static SubtitleDocument &instance();

    // A whole new document (a file, a project, a job's result, nothing): its
    // lines are swapped in. Saved::Yes: leaving it asks nothing until edited.
    void replace(DocumentContent content, Saved saved);
    // A file read with readTextFile becomes the document; whether a script
    // line was too long goes to g_scriptLineTooLong.
    void open(OpenedText opened, OpenedFor purpose);
    // Runs change on the lines under the lock; true (it changed them) counts
    // as an edit. Views::Rebuild: rows came or went, every view rebuilds.
    bool edit(const LineChange &change, Views views = Views::Keep);
    // Rows came or went in an edit made with Views::Keep: every view rebuilds.
    void announceRowsChanged();

    void markSaved();
    bool isChangedSinceSaved() const;
    // Counts every change of the lines; any thread.
    quint64 revision() const;
    // Counts whole documents put in place (replace, open, restore): a file
    // read meanwhile must not follow another one.
    quint64 replacements() const { return m_replacements; }

    DocumentSnapshot snapshot() const;
    // Puts a snapshot back as it was, marks included: a document unchanged
    // since its last write or save counts as unchanged. A refused script's
    // too-long flag is dropped.
    void restore(DocumentSnapshot snapshot);

    // The write-back's side (any thread).
    struct WriteBackWork
    {
        SrtEntryList lines;
        WriteBackTarget target;
        quint64 revision = 0;
    };
    WriteBackWork writeBackWork() const;
    // The target's file now holds the lines of that revision.
    void noteWrittenBack(quint64 targetId, quint64 revision, const FileStamp &stamp);
    // True once per target: its problem may be said now.
    bool claimProblemNotice(quint64 targetId);

signals:
    // The lines were replaced or rows came or went: views rebuild from them.
    void replaced();

private:
    SubtitleDocument() = default;
    void putInPlace(DocumentContent &content);
    void replacedNow();

    JobFolderHold m_textCopy;  // the copy g_textPath names, under g_srtEntriesMutex
    // Written under g_srtEntriesMutex, read anywhere.
    std::atomic<quint64> m_revision{0};
    std::atomic<quint64> m_savedRevision{0};
    quint64 m_lastTargetId = 0;
    quint64 m_replacements = 0;
};

inline SubtitleDocument &subtitleDocument()
{
    return SubtitleDocument::instance();
}
