// A large UTF-8 SubRip file read and written again, each side in a process of
// its own: this program's road (the editor's open road, then the SubRip
// export in UTF-8) against ffmpeg reading and writing the same file; and the
// editor's open road alone (the converted copy in the local code page, then
// the read) against the same ffmpeg run. The file is a realistic one
// (realisticsubrip.h: Chinese lines of varying length, emoji, some subtitles
// on two lines).
// Usage: bench_formats [subtitles]   (default 25000, about 100,000 file lines)
#include "appstate.h"
#include "localcodec.h"
#include "pairedruns.h"
#include "platformpaths.h"
#include "realisticsubrip.h"
#include "subtitleformats.h"
#include "textencoding.h"
#include "timedrun.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Opens the file as the subtitle table does: a UTF-8 file becomes a copy in
// the local code page in the temporary folder, which is then read.
bool editorOpen(const QString &in, const QString &temporary, SrtEntryList &entries)
{
    g_tempWavFolder = temporary;
    QString path = in;
    QByteArray text;
    copyToTempFolder(path, &text);
    parseSubRipText(text, entries);
    return !entries.isEmpty();
}

// Child: opens in as the editor does and exports it to out in UTF-8.
int roundTrip(const QString &in, const QString &out, const QString &temporary)
{
    SrtEntryList entries;
    return editorOpen(in, temporary, entries) && exportSrtFile(entries, out, "UTF-8") ? 0 : 1;
}

int editorOpenOnly(const QString &in, const QString &temporary)
{
    SrtEntryList entries;
    return editorOpen(in, temporary, entries) ? 0 : 1;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void printRatio(const char *what, const PairedTimes &times)
{
    const Spread ratio = times.speedRatio();
    std::printf("  %s: ffmpeg / ours = ", what);
    printSpread(ratio, "x");
    std::printf(" (target >= 5x: %s); ours %.1f ms, ffmpeg %.1f ms (medians)\n", ratio.median >= 5 ? "met" : "MISSED",
                spreadOf(times.project).median, spreadOf(times.anchor).median);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], "--round-trip") == 0)
        return roundTrip(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                         QString::fromLocal8Bit(argv[4]));
    if (argc == 4 && qstrcmp(argv[1], "--editor-open") == 0)
        return editorOpenOnly(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    const int blocks = qMax(1, argc > 1 ? std::atoi(argv[1]) : 25000);
    QTemporaryDir dir;
    QTemporaryDir temporary;
    const QString big = dir.filePath("big.srt");
    if (!realistic::writeSubRip(big, blocks, false))
        return 1;
    const int fileLines = int(fileBytes(big).count('\n'));
    timedRun(QStringLiteral("cat"), {big});

    const QString self = QCoreApplication::applicationFilePath();
    const auto ffmpeg = [&] {
        return timedRun(ffmpegProgram(), {"-nostdin", "-v", "error", "-i", big, "-f", "srt", "-y",
                                          dir.filePath("ffmpeg.srt")});
    };
    const PairedTimes roundTrips =
        runPairs(kPairs, [&] { return timedRun(self, {"--round-trip", big, dir.filePath("ours.srt"), temporary.path()}); }, ffmpeg);
    const PairedTimes opens =
        runPairs(kPairs, [&] { return timedRun(self, {"--editor-open", big, temporary.path()}); }, ffmpeg);

    std::printf("SubRip in UTF-8, %d file lines (%d subtitles, %.1f MB), every run a process of its own\n",
                fileLines, blocks, QFileInfo(big).size() / 1e6);
    printRatio("read + write (editor's open road, then the export)", roundTrips);
    printRatio("editor's open road (local copy + read) against ffmpeg read + write", opens);
    // The file is laid out as the export writes it, so a faithful round trip gives it back.
    std::printf("  our output %s the input\n",
                fileBytes(dir.filePath("ours.srt")) == fileBytes(big) ? "matches" : "DIFFERS FROM");
    return 0;
}
