// Subtitle table: loading a 10,000-line SubRip file into the table against a
// bare QTableWidget filled with the same 40,000 cell texts in one plain loop
// (target: at most 1.5 times the bare fill); a second rebuild of the loaded
// table, and the load of the same file in UTF-8 (which writes the converted
// copy, flushed to disk, first), each against a bare fill of its own pair.
// The table makes cells only for the rows near its view; the bare fill makes
// all of them, as a table that shows every row at once has to.
// Every ratio is the median of paired runs (pairedruns.h).
//   QT_QPA_PLATFORM=offscreen build/bin/bench_srtlist

#include "appstate.h"
#include "localcodec.h"
#include "pairedruns.h"
#include "signalproxy.h"
#include "srtentry.h"
#include "srtlistwidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

const int kLines = 10000;
const int kRounds = 9;

QByteArray makeSubRip()
{
    QByteArray out;
    for (int i = 0; i < kLines; ++i) {
        SrtEntry entry;
        entry.start = secondsToTime(i * 2.0);
        entry.end = secondsToTime(i * 2.0 + 1.5);
        out += QByteArray::number(i + 1) + "\r\n";
        out += (timeToString(entry.start) + QStringLiteral(" --> ") + timeToString(entry.end)).toLatin1() + "\r\n";
        out += QStringLiteral("第%1句字幕，用来测量表格的速度").arg(i + 1).toUtf8() + "\r\n\r\n";
    }
    return out;
}

double msSince(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Loads the file into a new table; the time of a second rebuild goes to
// rebuildTime when given.
double loadTime(const QString &path, double *rebuildTime)
{
    SrtListWidget widget(nullptr);
    widget.resize(700, 600);
    widget.show();
    QElapsedTimer timer;
    timer.start();
    emit g_signalProxy->signal_SelectTxtfile(path);
    QApplication::processEvents();
    const double load = msSince(timer);
    if (rebuildTime) {
        timer.restart();
        widget.slot_loadSrtData();
        QApplication::processEvents();
        *rebuildTime = msSince(timer);
    }
    return load;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The files lie outside the program's temporary folder, as a user's do.
    QTemporaryDir work;
    QTemporaryDir temporary;
    if (!work.isValid() || !temporary.isValid())
        return 1;
    g_tempWavFolder = temporary.path();
    const QByteArray utf8 = makeSubRip();
    const QString path = work.filePath(QStringLiteral("bench.srt"));
    const QString utf8Path = work.filePath(QStringLiteral("bench-utf8.srt"));
    if (!writeFile(path, toLocalText(QString::fromUtf8(utf8))) || !writeFile(utf8Path, utf8))
        return 1;

    QStringList cells;
    {
        loadTime(path, nullptr);
        for (const SrtEntry &entry : qAsConst(g_srtEntries)) {
            const SrtEntryText text = stdEntryToQtEntry(entry);
            cells << QString::number(cells.size() / 4 + 1) << text.start << text.end << text.text;
        }
    }
    const auto bareFill = [&] {
        QTableWidget bare;
        bare.setColumnCount(4);
        bare.resize(700, 600);
        bare.show();
        QElapsedTimer timer;
        timer.start();
        bare.setUpdatesEnabled(false);
        bare.setRowCount(kLines);
        for (int i = 0; i < cells.size(); ++i)
            bare.setItem(i / 4, i % 4, new QTableWidgetItem(cells.at(i)));
        bare.setUpdatesEnabled(true);
        QApplication::processEvents();
        return msSince(timer);
    };
    std::vector<double> rebuildTimes;
    const PairedTimes loads = runPairs(
        kRounds,
        [&] {
            double rebuild = 0;
            const double load = loadTime(path, &rebuild);
            rebuildTimes.push_back(rebuild);
            return load;
        },
        bareFill);
    PairedTimes rebuilds = loads;
    rebuilds.project = rebuildTimes;
    // Apart from the pairs above: the copy's disk writes must not slow them.
    const PairedTimes utf8Loads = runPairs(kRounds, [&] { return loadTime(utf8Path, nullptr); }, bareFill);
    if (g_srtEntries.size() != kLines) {
        std::printf("loaded %d lines, expected %d\n", int(g_srtEntries.size()), kLines);
        return 1;
    }
    const Spread load = loads.timeRatio();
    std::printf("lines: %d, cells: %d; each ratio against a bare QTableWidget fill run beside it\n", kLines,
                kLines * 4);
    std::printf("load file into the table:   %8.1f ms  ratio ", spreadOf(loads.project).median);
    printSpread(load);
    std::printf("\nsecond rebuild of the table: %8.1f ms  ratio ", spreadOf(rebuilds.project).median);
    printSpread(rebuilds.timeRatio());
    std::printf("\nbare QTableWidget fill:      %8.1f ms\n", spreadOf(loads.anchor).median);
    std::printf("load of the UTF-8 file:      %8.1f ms  ratio ", spreadOf(utf8Loads.project).median);
    printSpread(utf8Loads.timeRatio());
    std::printf(" (converted copy written first)\n");
    std::printf("load ratio ");
    printSpread(load);
    std::printf(" (target <= 1.50: %s)\n", load.median <= 1.5 ? "met" : "MISSED");
    return 0;
}
