// Subtitle table: loading a 10,000-line SubRip file into the table (and a
// second rebuild) against a bare QTableWidget filled with the same 40,000
// cell texts in one plain loop. Target: at most 1.5 times the bare fill.
// The file is in the local code page; the same file in UTF-8 is shown too:
// its load also writes the converted copy (flushed to disk) first.
//   QT_QPA_PLATFORM=offscreen build/bin/bench_srtlist

#include "appstate.h"
#include "localcodec.h"
#include "signalproxy.h"
#include "srtentry.h"
#include "srtlistwidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int kLines = 10000;
const int kRounds = 15;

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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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

    std::vector<double> loadTimes, rebuildTimes, utf8Times, bareTimes;
    QStringList cells;
    for (int round = 0; round < kRounds; ++round) {
        double rebuild = 0;
        loadTimes.push_back(loadTime(path, &rebuild));
        rebuildTimes.push_back(rebuild);
        if (cells.isEmpty()) {
            for (const SrtEntry &entry : qAsConst(g_srtEntries)) {
                const SrtEntryText text = stdEntryToQtEntry(entry);
                cells << QString::number(cells.size() / 4 + 1) << text.start << text.end << text.text;
            }
        }
        {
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
            bareTimes.push_back(msSince(timer));
        }
    }
    // Apart from the rounds above: the copy's disk writes must not slow them.
    for (int round = 0; round < kRounds; ++round)
        utf8Times.push_back(loadTime(utf8Path, nullptr));
    if (g_srtEntries.size() != kLines) {
        std::printf("loaded %d lines, expected %d\n", int(g_srtEntries.size()), kLines);
        return 1;
    }
    const double load = median(loadTimes);
    const double rebuild = median(rebuildTimes);
    const double bare = median(bareTimes);
    const double utf8Load = median(utf8Times);
    std::printf("lines: %d, cells: %d, rounds: %d (medians)\n", kLines, kLines * 4, kRounds);
    std::printf("load file + rebuild:  %8.1f ms  ratio %.2f\n", load, load / bare);
    std::printf("rebuild only:         %8.1f ms  ratio %.2f\n", rebuild, rebuild / bare);
    std::printf("bare QTableWidget:    %8.1f ms\n", bare);
    std::printf("UTF-8 file load:      %8.1f ms  ratio %.2f (converted copy written first)\n", utf8Load,
                utf8Load / bare);
    std::printf("target: ratio <= 1.50: %s\n", load / bare <= 1.5 ? "met" : "MISSED");
    return 0;
}
