// The open subtitle document has one owner, SubtitleDocument: only its file
// writes the lines, the text file, the write-back target and their marks.
// This test names every other line in app/ that writes one of them.
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

// Relative to app/, in the same form as the entries of appFiles, because the two are compared as
// strings.
const char *const kOwnerFile = "engine/subtitles/subtitledocument.cpp";
// The word boundaries keep longer names out: g_srtEntriesMutex does not count as g_srtEntries.
const QString kNames = QStringLiteral(
    "\\b(?:g_srtEntries|g_textPath|g_textEncoding|g_writeBackTarget|g_srtListGeneration|g_scriptLineTooLong)\\b");

QString appFolder()
{
    return QStringLiteral(QUVEXA_SOURCE_DIR "/app/");
}

// Returns paths relative to app/, sorted so that a failure lists its lines in the same order on
// every run.
QStringList appFiles(const QStringList &patterns)
{
    QStringList files;
    QDirIterator it(appFolder(), patterns, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next().mid(appFolder().size());
    files.sort();
    return files;
}

// A file that cannot be opened reads as empty and so shows no writes; the counts in
// onlyTheOwnerWritesTheDocument keep a wholly unread tree from passing.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(file.readAll()) : QString();
}

// Code without comments and string literals, so that neither can look like a write.
QString codeOf(QString line)
{
    // Strings go first, since a \"//\" inside one, as in a web address, would otherwise be taken
    // for a comment and hide the rest of the line. The pattern steps over escaped quotes.
    line.replace(QRegularExpression(QStringLiteral("\"(?:[^\"\\\\]|\\\\.)*\"")), QStringLiteral("\"\""));
    const int comment = line.indexOf(QLatin1String("//"));
    return comment >= 0 ? line.left(comment) : line;
}

// Functions of app/ that take a non-const reference: handing a name to one
// may write it.
QSet<QString> functionsTakingReferences()
{
    QSet<QString> names;
    // Matches a name and a parameter list without inner parentheses. From \"bool load(const
    // QString &path, SrtEntryList &lines)\" it takes \"load\" and the list, and the SrtEntryList
    // parameter makes the name count.
    const QRegularExpression declaration(QStringLiteral("\\b(\\w+)\\s*\\(([^()]*)\\)"));
    // The lookbehind rejects a type with \"const \" right before it, and the lookahead leaves out
    // rvalue references.
    const QRegularExpression reference(QStringLiteral("(?<!const )\\b[\\w:<>]+\\s*&(?!&)"));
    for (const QString &header : appFiles({QStringLiteral("*.h")})) {
        const QString text = readText(appFolder() + header);
        auto it = declaration.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            // Only the bare name is kept, without class or parameter types, so one overload with
            // such a parameter marks all functions of that name.
            if (reference.match(m.captured(2)).hasMatch())
                names << m.captured(1);
        }
    }
    return names;
}

// Judges a single source line by its text, without parsing C++. A line counts as a write if it
// matches one of the write patterns or hands a document name, as a whole argument, to a function
// from the given set.
class WriteFinder
{
public:
    explicit WriteFinder(const QSet<QString> &referenceTakers)
    {
        const QString n = kNames;
        // One match is enough. The assignment pattern follows member chains, so
        // \"g_writeBackTarget.revision = revision\" counts, and its lookahead keeps \"==\" out.
        // Calls such as begin or data and the subscript count even where the line only reads,
        // because on a non-const Qt container they can detach it and give writable access.
        const QString patterns[] = {
            // assignment, compound assignment, append, increment (also of a member)
            n + QStringLiteral("(?:\\s*(?:\\.|->)\\s*\\w+)*\\s*(?:=(?!=)|[-+*/%|&^]=|<<=|>>=|<<|\\+\\+|--)"),
            QStringLiteral("(?:\\+\\+|--)\\s*") + n,
            // a mutating or detaching member call, a non-const subscript
            n + QStringLiteral("\\s*(?:\\.|->)\\s*(?:clear|swap|append|prepend|insert|remove\\w*|resize|replace|"
                               "push_\\w+|pop_\\w+|erase|squeeze|fill|reserve|data|begin|end|first|last|front|"
                               "back|take\\w*|move|detach|truncate|chop)\\s*\\("),
            n + QStringLiteral("\\s*\\["),
            // swapped or moved away, a non-const reference or pointer taken
            QStringLiteral("\\b(?:swap|qSwap|move|exchange)\\s*\\([^;]*") + n,
            QStringLiteral("(?<!const )\\b(?:[\\w:<>]+)\\s*&\\s*\\w+\\s*=\\s*") + n,
            QStringLiteral("[=(,]\\s*&\\s*") + n,
        };
        for (const QString &pattern : patterns)
            m_writes << QRegularExpression(pattern);
        // The rest of the line is captured in a lookahead and not consumed, so nested calls are
        // found as well: \"show(copyToTempFolder(g_textPath))\" yields show and then
        // copyToTempFolder, each with the text after its own parenthesis.
        m_argument = QRegularExpression(QStringLiteral("\\b(\\w+)\\s*\\((?=([^;]*))"));
        // The name must stand alone between commas or parentheses. An argument like
        // \"g_srtEntries.at(row)\" passes something taken from the list, not the list.
        m_wholeArgument = QRegularExpression(QStringLiteral("(?:^|,)\\s*") + n + QStringLiteral("\\s*(?:,|\\)|$)"));
        m_referenceTakers = referenceTakers;
        // A type followed by the name is a declaration, even with an initial value. The excluded
        // keywords would pass for a type: without them \"else g_textPath = path;\" would be let
        // off as a declaration.
        m_declaration = QRegularExpression(QStringLiteral("^\\s*(?:extern\\s+|static\\s+|const\\s+)*(?!return\\b|else\\b|case\\b)[\\w:<>]+\\s+")
                                           + n + QStringLiteral("\\s*(?:=[^=]|;|\\{)"));
    }

    bool writes(const QString &sourceLine) const
    {
        const QString line = codeOf(sourceLine);
        // Declarations have to leave here, since \"bool g_scriptLineTooLong = false;\" also fits
        // the assignment pattern below.
        if (!line.contains(QRegularExpression(kNames)) || m_declaration.match(line).hasMatch())
            return false;
        for (const QRegularExpression &write : m_writes) {
            if (write.match(line).hasMatch())
                return true;
        }
        auto calls = m_argument.globalMatch(line);
        while (calls.hasNext()) {
            const QRegularExpressionMatch call = calls.next();
            // For \"loadTextLines(path, g_srtEntries);\" the function must be in the set and the
            // captured \"path, g_srtEntries);\" must hold the name as a whole argument;
            // exportSrtFile, called with the same list, is expected not to be in the set.
            if (m_referenceTakers.contains(call.captured(1)) && m_wholeArgument.match(call.captured(2)).hasMatch())
                return true;
        }
        return false;
    }

private:
    QVector<QRegularExpression> m_writes;
    QRegularExpression m_argument;
    QRegularExpression m_wholeArgument;
    QRegularExpression m_declaration;
    QSet<QString> m_referenceTakers;
};

} // namespace

// findsWrites first proves the finder on sample lines, then onlyTheOwnerWritesTheDocument runs it
// over the sources in app/.
class TestDocumentOwner final : public QObject
{
    Q_OBJECT

private slots:
    void findsWrites_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("write");
        // The code line serves as the row's name too, so a failure shows the line that was
        // misjudged.
        const auto row = [](const char *line, bool write) { QTest::newRow(line) << QString::fromUtf8(line) << write; };
        row("g_srtEntries.clear();", true);
        row("g_srtEntries[row] = entry;", true);
        row("g_srtEntries << entry;", true);
        row("g_srtEntries.swap(loaded);", true);
        row("loaded.swap(g_srtEntries);", true);
        row("std::swap(lines, g_srtEntries);", true);
        row("SrtEntryList &lines = g_srtEntries;", true);
        row("SrtEntryList *lines = &g_srtEntries;", true);
        // This row and the copyToTempFolder row depend on how the functions are declared in the
        // headers of app/. Renaming one there, or making its parameter const, changes the result
        // here.
        row("loadTextLines(path, g_srtEntries);", true);
        row("g_textPath = path;", true);
        row("g_textEncoding = encoding;", true);
        row("g_writeBackTarget.revision = revision;", true);
        row("g_writeBackTarget = WriteBackTarget();", true);
        row("++g_srtListGeneration;", true);
        row("g_scriptLineTooLong = false;", true);
        row("else g_textPath = path;", true);
        row("show(copyToTempFolder(g_textPath));", true);
        row("const SrtEntryList &lines = g_srtEntries;", false);
        row("QMutexLocker lock(&g_srtEntriesMutex);", false);
        row("if (g_textPath == other || g_textEncoding != 2)", false);
        row("const int count = g_srtEntries.size();", false);
        row("SrtEntry entry = g_srtEntries.at(row);", false);
        row("exportSrtFile(g_srtEntries, path, codecName);", false);
        row("input.scriptPath = g_textPath;", false);
        row("// g_srtEntries.clear();", false);
        row("notice(\"g_textPath = \");", false);
        row("bool g_scriptLineTooLong = false;", false);
        row("extern SrtEntryList g_srtEntries;", false);
    }
    void findsWrites()
    {
        QFETCH(QString, line);
        QFETCH(bool, write);
        QCOMPARE(WriteFinder(functionsTakingReferences()).writes(line), write);
    }

    void onlyTheOwnerWritesTheDocument()
    {
        const WriteFinder finder(functionsTakingReferences());
        const QStringList sources = appFiles({QStringLiteral("*.h"), QStringLiteral("*.cpp")});
        // A wrong source folder would give an empty list, and the test would then pass without
        // having looked at anything.
        QVERIFY(sources.size() > 100);
        QVERIFY(sources.contains(QLatin1String(kOwnerFile)));
        QStringList offending;
        int ownerWrites = 0;
        for (const QString &relative : sources) {
            const QStringList lines = readText(appFolder() + relative).split(QLatin1Char('\n'));
            for (int i = 0; i < lines.size(); ++i) {
                if (!finder.writes(lines.at(i)))
                    continue;
                // Writes in the owner's file are counted instead of reported; the count is the
                // proof that the patterns still match real code.
                if (relative == QLatin1String(kOwnerFile))
                    ++ownerWrites;
                else
                    offending << QStringLiteral("%1:%2: %3").arg(relative).arg(i + 1).arg(lines.at(i).trimmed());
            }
        }
        // The finder sees the owner's own writes, so it reads the real code.
        QVERIFY(ownerWrites >= 5);
        // All offending lines are gathered before the check, so one run names each of them with
        // file, line number and text.
        QVERIFY2(offending.isEmpty(), qPrintable(offending.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestDocumentOwner)
#include "test_documentowner.moc"
