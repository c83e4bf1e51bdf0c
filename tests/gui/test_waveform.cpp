/*
 * Exercises the waveform strip from its arithmetic up to its painted pixels: time to x conversion,
 * peak summaries, background loading and conversion, marker, ruler and zoom. Most widget tests
 * emit signals on the shared g_signalProxy and read the outcome from the scene, the view and
 * globals such as g_mediaPath and g_zoomFactor. An AudioWaveWidget has to exist before a load is
 * requested, and the result counts only once the finished signal has arrived. Because those
 * globals outlive a test, init puts play state, zoom, entries and counts back before each row.
 * Input files come from writeWav, mostly filled by blockSamples, whose known extremes make the
 * expected peaks computable.
 */
#include "appstate.h"
#include "audioscene.h"
#include "audiowavewidget.h"
#include "graphicwidget.h"
#include "fakedialogs.h"
#include "guitestsupport.h"
#include "myitem.h"
#include "platformpaths.h"
#include "signalproxy.h"
#include "spinitem.h"
#include "srtentry.h"
#include "srtfixtures.h"
#include "testenv.h"
#include "testmedia.h"
#include "waveaxis.h"
#include "waveloader.h"
#include "wavepeaks.h"
#include "wavfile.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsSceneMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <random>

namespace {

// A 16-bit PCM WAVE file with the given samples.
bool writeWav(const QString &path, const QVector<qint16> &samples, int rate = 16000, int channels = 1)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    // WAVE numbers are little endian, while QDataStream writes big endian by default.
    out.setByteOrder(QDataStream::LittleEndian);
    // Two bytes per value. samples counts the values of all channels together, so several channels
    // would have to be interleaved.
    const quint32 dataBytes = quint32(samples.size() * 2);
    // writeRawData puts down just the four letters; streaming a char pointer with << would add a
    // length in front.
    out.writeRawData("RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the file: 4 for WAVE, 24 for the fmt chunk and
    // 8 for the data header make 36, plus the samples.
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVE", 4);
    out.writeRawData("fmt ", 4);
    // A 16 byte body with format 1 for PCM. For 16000 Hz mono the byte rate is 16000 * 1 * 2 =
    // 32000, the frame size 2 and the depth 16 bits.
    out << quint32(16) << quint16(1) << quint16(channels) << quint32(rate)
        << quint32(rate * channels * 2) << quint16(channels * 2) << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    for (qint16 s : samples)
        out << s;
    return out.status() == QDataStream::Ok;
}

// Block b of 160 samples holds -(b+1)*100 .. (b+1)*100 (one each), zeros else.
QVector<qint16> blockSamples(int count)
{
    QVector<qint16> samples(count, 0);
    // With count 400 the blocks start at 0, 160 and 320, with lows -100, -200, -300 and highs at
    // 7, 167 and 327. Values fit qint16 up to 327 blocks; the longest caller, 32000 samples, has
    // 200 and reaches 20000.
    for (int b = 0; b * 160 < count; ++b) {
        samples[b * 160] = qint16(-(b + 1) * 100);
        // A last block of fewer than 8 samples has no room for the high and keeps 0 as its
        // maximum.
        if (b * 160 + 7 < count)
            samples[b * 160 + 7] = qint16((b + 1) * 100);
    }
    return samples;
}

// Starts a load and waits until the worker's result is shown.
bool loadAndWait(const QString &path)
{
    // Only emits the request, so the caller must already have built an AudioWaveWidget. wait runs
    // the event loop that delivers the worker's result and gives false after a minute without one.
    QSignalSpy finished(g_signalProxy, &SignalProxy::signal_loadwavefileFinished);
    emit g_signalProxy->signal_startLoadwavfile(path);
    return finished.wait(60000);
}

// Where the view's pixels as painted (what the screen shows, not a fresh
// rendering) hold a marker line at height y: the first column of each.
QList<int> markersOnScreen(QWidget *viewport, int y)
{
    const QImage shown = viewport->screen()->grabWindow(viewport->window()->winId()).toImage();
    // The grab covers the whole window, so viewport columns have to be shifted by the viewport's
    // place in it.
    const QPoint origin = viewport->mapTo(viewport->window(), QPoint());
    QList<int> markers;
    bool inside = false;
    for (int x = 0; x < viewport->width(); ++x) {
        const QColor c = shown.pixelColor(origin + QPoint(x, y));
        // Accepts a range of light blues instead of one exact colour.
        const bool blue = c.blue() > 200 && c.red() < 140 && c.green() > 140;
        // Only the step from not blue to blue is recorded: a line painted over columns 500 and 501
        // gives the single entry 500.
        if (blue && !inside)
            markers << x;
        inside = blue;
    }
    return markers;
}

// One marker on screen, its line at view column x.
bool oneMarkerAt(QWidget *viewport, int y, int x)
{
    const QList<int> markers = markersOnScreen(viewport, y);
    // Two columns of slack, because x is the marker's position and the first blue column may lie
    // slightly beside it.
    return markers.size() == 1 && std::abs(markers.first() - x) <= 2;
}

// Delivers press and release straight to the scene, so p is in scene coordinates and neither
// scrolling nor an unshown view matters.
void sendScenePress(QGraphicsScene *scene, const QPointF &p)
{
    QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
    press.setScenePos(p);
    press.setButtonDownScenePos(Qt::LeftButton, p);
    press.setButton(Qt::LeftButton);
    press.setButtons(Qt::LeftButton);
    QApplication::sendEvent(scene, &press);
    QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
    release.setScenePos(p);
    release.setButtonDownScenePos(Qt::LeftButton, p);
    // buttons() is left empty on purpose: on release the left button is the cause of the event but
    // no longer held.
    release.setButton(Qt::LeftButton);
    QApplication::sendEvent(scene, &release);
}

} // namespace

class TestWaveform final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void axis_data();
    void axis();
    void zoomBounds_data();
    void zoomBounds();
    void zoomSteps();
    void sceneWidths_data();
    void sceneWidths();
    void peaksOfWav_data();
    void peaksOfWav();
    void summaryMatchesSamplesAtEveryZoom_data();
    void summaryMatchesSamplesAtEveryZoom();
    void loadWav();
    void staleLoadCancelled();
    void badWavGivesEmptyWave_data();
    void badWavGivesEmptyWave();
    void mediaConvertedOnceIntoPrivateFolder();
    void markerFollowsPlayState_data();
    void markerFollowsPlayState();
    void viewScrollsToSpan();
    void seekLeavesOneMarker_data();
    void seekLeavesOneMarker();
    void zoomKeepsMarkerTime_data();
    void zoomKeepsMarkerTime();
    void rulerSeek_data();
    void rulerSeek();
    void rulerDragFollowsPointer();
    void paintsAtEveryZoom_data();
    void paintsAtEveryZoom();

private:
    // One folder for all the tests. Names such as seek.wav are used by several rows, and writeWav
    // overwrites the earlier content.
    QTemporaryDir m_dir;
};

void TestWaveform::initTestCase()
{
    failOnConnectWarnings();
    initTestFolders();
    QVERIFY(m_dir.isValid());
}

// Qt Test calls this before each test function and each data row. With count and duration at 0, a
// later value must come from the test's own load.
void TestWaveform::init()
{
    g_zoomFactor = 1.0;
    g_playMode = PlayMode::Playing;
    g_isPlayPaused = false;
    g_srtEntries.clear();
    g_waveSampleCount = 0;
    g_mediaDuration = 0;
}

void TestWaveform::axis_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<double>("seconds");
    // x is seconds * 100 * zoom, so 2 s at zoom 2.5 lie at 500. Factors outside 0.25 to 2.5 count
    // as the nearer bound: zoom 0 puts 4 s at 4 * 100 * 0.25 = 100.
    QTest::addColumn<double>("x");
    QTest::addRow("zoom 1, 1 s") << 1.0 << 1.0 << 100.0;
    QTest::addRow("zoom 1, 10 s") << 1.0 << 10.0 << 1000.0;
    QTest::addRow("zoom 0.25, 4 s") << 0.25 << 4.0 << 100.0;
    QTest::addRow("zoom 2.5, 2 s") << 2.5 << 2.0 << 500.0;
    QTest::addRow("zoom 0 held at 0.25") << 0.0 << 4.0 << 100.0;
    QTest::addRow("zoom 9 held at 2.5") << 9.0 << 2.0 << 500.0;
}

void TestWaveform::axis()
{
    QFETCH(double, zoom);
    QFETCH(double, seconds);
    QFETCH(double, x);
    QCOMPARE(secondsToSceneX(seconds, zoom), x);
    // The way back has to apply the same bounds, or the two held rows would not return to their
    // seconds.
    QCOMPARE(sceneXToSeconds(x, zoom), seconds);
    // One pixel covers 160 / zoom samples of the 16 kHz WAV.
    QCOMPARE(sceneXToSeconds(1, zoom) * 16000, 160 / usableZoom(zoom));
}

void TestWaveform::zoomBounds_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<double>("usable");
    // The tick is the width of one second in pixels, 100 times the usable zoom.
    QTest::addColumn<int>("tick");
    QTest::addRow("1") << 1.0 << 1.0 << 100;
    QTest::addRow("0.25") << 0.25 << 0.25 << 25;
    QTest::addRow("2.5") << 2.5 << 2.5 << 250;
    QTest::addRow("1.05") << 1.05 << 1.05 << 105;
    QTest::addRow("zero") << 0.0 << 0.25 << 25;
    QTest::addRow("negative") << -3.0 << 0.25 << 25;
    QTest::addRow("huge") << 1e9 << 2.5 << 250;
    // NaN compares false with both bounds, so clamping alone would not settle it; the expected
    // result is the neutral factor 1.
    QTest::addRow("nan") << std::nan("") << 1.0 << 100;
}

void TestWaveform::zoomBounds()
{
    QFETCH(double, zoom);
    QFETCH(double, usable);
    QFETCH(int, tick);
    QCOMPARE(usableZoom(zoom), usable);
    QCOMPARE(rulerTick(zoom), tick);
}

void TestWaveform::zoomSteps()
{
    double zoom = 1.0;
    for (int i = 0; i < 15; ++i)
        zoom = zoomedOut(zoom);
    // Fifteen steps of 0.05 lead from 1 to 0.25. The repeated subtraction drifts a little, hence
    // the tolerance; the step after it must land on the bound exactly.
    QVERIFY(std::abs(zoom - 0.25) < 1e-9);
    QCOMPARE(zoomedOut(zoom), 0.25);
    QCOMPARE(zoomedOut(0.25), 0.25);

    zoom = 1.0;
    for (int i = 0; i < 30; ++i)
        zoom = zoomedIn(zoom);
    // Here the drift leaves the factor just short of 2.5 after thirty steps. One more step is
    // still possible and must stop at 2.5, not go on to 2.55.
    QVERIFY(zoom < 2.5);
    QVERIFY(2.5 - zoom < 1e-9);
    QCOMPARE(zoomedIn(zoom), 2.5);
    QCOMPARE(zoomedIn(2.5), 2.5);
    // A factor out of range steps from its bound.
    QCOMPARE(zoomedIn(0.0), 0.3);
}

void TestWaveform::sceneWidths_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("view");
    QTest::addColumn<double>("atLoad");
    QTest::addColumn<double>("atZoomIn");
    QTest::addColumn<int>("end");
    QTest::addRow("10 s at 1") << qint64(160000) << 1.0 << 800 << 1000.0 << 1000.0 << 1000;
    // At load the scene is stretched to fill a wider view, 1200 instead of 1000. The width after
    // zooming in and the end of the audio ignore the view.
    QTest::addRow("10 s, wider view") << qint64(160000) << 1.0 << 1200 << 1200.0 << 1000.0 << 1000;
    QTest::addRow("10 s at 0.5") << qint64(160000) << 0.5 << 100 << 500.0 << 500.0 << 500;
    // 16100 samples are 100.625 blocks of 160. At load only the 100 whole ones count, giving 200;
    // zooming in keeps the fraction, 100.625 * 2 = 201.25; the end is that value cut to 201.
    QTest::addRow("partial pixel") << qint64(16100) << 2.0 << 10 << 200.0 << 201.25 << 201;
    QTest::addRow("no audio") << qint64(0) << 1.0 << 640 << 640.0 << 0.0 << 0;
}

void TestWaveform::sceneWidths()
{
    QFETCH(qint64, count);
    QFETCH(double, zoom);
    QFETCH(int, view);
    QFETCH(double, atLoad);
    QFETCH(double, atZoomIn);
    QFETCH(int, end);
    QCOMPARE(sceneWidthAtLoad(count, zoom, view), atLoad);
    QCOMPARE(sceneWidthAtZoomIn(count, zoom), atZoomIn);
    QCOMPARE(audioEndX(count, zoom), end);
}

void TestWaveform::peaksOfWav_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("blocks");
    QTest::addRow("one short block") << 5 << 1;
    QTest::addRow("two whole blocks") << 320 << 2;
    // 400 samples make two blocks of 160, and the 80 left over get a block of their own.
    QTest::addRow("partial last block") << 400 << 3;
    // A file with a proper header and no samples is valid: the load has to succeed with an empty
    // list.
    QTest::addRow("no samples") << 0 << 0;
}

void TestWaveform::peaksOfWav()
{
    QFETCH(int, count);
    QFETCH(int, blocks);
    const QString path = m_dir.filePath(QStringLiteral("peaks%1.wav").arg(count));
    QVERIFY(writeWav(path, blockSamples(count)));
    WavePeaks peaks;
    QVERIFY(loadWavePeaks(path, &peaks));
    QCOMPARE(peaks.sampleCount, qint64(count));
    QCOMPARE(peaks.blocks.size(), blocks);
    for (int b = 0; b < blocks; ++b) {
        QCOMPARE(int(peaks.blocks.at(b).low), -(b + 1) * 100);
        // Same guard as in blockSamples, so the five sample file expects a high of 0 beside its
        // low of -100.
        QCOMPARE(int(peaks.blocks.at(b).high), b * 160 + 7 < count ? (b + 1) * 100 : 0);
    }
}

void TestWaveform::summaryMatchesSamplesAtEveryZoom_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("count");
    // More than two reading pieces, ending in a part block.
    const int pieces = int(WavFile::PieceBytes) + 123457;
    for (double zoom : {0.25, 0.3, 0.95, 1.0, 1.05, 2.5})
        QTest::addRow("%g", zoom) << zoom << pieces;
    // Above 8 MiB the file is read by several threads, each its own part.
    QTest::addRow("read in parts") << 1.0 << 4500017;
}

// The peaks read piece by piece give every column, at every zoom, the lowest
// and highest of the samples the whole-buffer drawing took for it.
void TestWaveform::summaryMatchesSamplesAtEveryZoom()
{
    QFETCH(double, zoom);
    QFETCH(int, count);
    QVector<qint16> samples(count);
    // The fixed seed repeats the same samples on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> level(-32768, 32767);
    // Sample i is divided by 1 + i % 5, which mixes full scale values with ones down to a fifth of
    // it.
    for (qint16 &sample : samples)
        sample = qint16(level(random) / (1 + (&sample - samples.data()) % 5));
    const QString path = m_dir.filePath(QStringLiteral("summary.wav"));
    QVERIFY(writeWav(path, samples));

    WavePeaks peaks;
    QVERIFY(loadWavePeaks(path, &peaks));
    WavFile whole;
    QVERIFY(whole.load(path));
    // The piecewise loader and the peaks built from a completely loaded file must agree block for
    // block.
    QCOMPARE(peaks.blocks, buildWavePeaks(whole).blocks);
    QCOMPARE(peaks.sampleCount, qint64(count));

    // Samples per column, cut to a whole number: 64 at zoom 2.5, 533 at 0.3 and 640 at 0.25.
    const int step = int(WaveAxis::SamplesPerPixel / zoom);
    for (int x = 0; qint64(x) * step < count; ++x) {
        // A column shows exactly one block, number int(x / zoom). At 2.5 the columns 0 to 2 share
        // block 0 and column 3 moves to block 1; at 0.25 column 1 already takes block 4.
        const int first = int(x / zoom) * WaveAxis::SamplesPerPixel;
        // The cut step is slightly too small at zooms such as 0.3, so the loop can reach columns
        // whose block would start behind the last sample.
        if (first >= count)
            break;
        const auto begin = samples.cbegin() + first;
        // The last block may be short, so its range ends with the samples.
        const auto end = samples.cbegin() + qMin(count, first + WaveAxis::SamplesPerPixel);
        const WavePeak &peak = peaks.blocks.at(int(x / zoom));
        QCOMPARE(peak.low, *std::min_element(begin, end));
        QCOMPARE(peak.high, *std::max_element(begin, end));
    }
}

void TestWaveform::staleLoadCancelled()
{
    const QString slow = m_dir.filePath(QStringLiteral("lecture.mkv"));
    QFile media(slow);
    QVERIFY(media.open(QIODevice::WriteOnly) && media.write("not read") > 0);
    media.close();
    const QString ready = m_dir.filePath(QStringLiteral("ready.wav"));
    QVERIFY(writeWav(ready, blockSamples(3200)));

    AudioWaveWidget wave(nullptr);
    QSignalSpy loaded(wave.waveLoader(), &WaveLoader::loaded);
    {
        WaitingFfmpeg ffmpeg(m_dir.path());
        QVERIFY(ffmpeg.isInstalled());
        emit g_signalProxy->signal_startLoadwavfile(slow);
        // The second request must wait until the process runs; otherwise the test would not show a
        // running conversion being cancelled.
        QTRY_VERIFY_WITH_TIMEOUT(ffmpeg.isRunning(), 30000);
        emit g_signalProxy->signal_startLoadwavfile(ready);
        QVERIFY(loaded.wait(30000));
        // It is not enough that the old result is ignored: the process itself has to end.
        QTRY_VERIFY_WITH_TIMEOUT(!ffmpeg.isRunning(), 30000);  // slow under load
    }
    // Runs the event loop a little longer, so that a late second result would be recorded before
    // the count is checked.
    QTest::qWait(50);
    QCOMPARE(loaded.size(), 1);  // the stale result never arrives
    QCOMPARE(loaded.at(0).at(0).toString(), ready);
    QCOMPARE(g_mediaPath, ready);
    QCOMPARE(g_wavPath, ready);
    // 3200 samples / 160 gives the 20 blocks of the second file.
    QCOMPARE(wave.scene()->peaks().blocks.size(), 20);
}

void TestWaveform::loadWav()
{
    const QString path = m_dir.filePath(QStringLiteral("talk.wav"));
    QVERIFY(writeWav(path, blockSamples(32000)));
    AudioWaveWidget wave(nullptr);
    wave.resize(600, 182);
    wave.show();
    QSignalSpy finished(g_signalProxy, &SignalProxy::signal_loadwavefileFinished);
    AudioScene *before = wave.scene();
    emit g_signalProxy->signal_startLoadwavfile(path);
    QVERIFY(wave.scene() != before);  // replaced at once, filled by the worker
    QVERIFY(wave.scene()->peaks().isEmpty());
    QVERIFY(finished.wait());
    QCOMPARE(finished.size(), 1);
    QCOMPARE(g_mediaPath, path);
    QCOMPARE(g_wavPath, path);  // a 16 kHz mono WAV is read as it is
    // 32000 samples at 16 kHz last 2 s and fill 200 blocks of 160.
    QCOMPARE(g_waveSampleCount, 32000);
    QCOMPARE(g_mediaDuration, 2.0);
    QCOMPARE(wave.scene()->peaks().blocks.size(), 200);
    QCOMPARE(g_waveTrackHeight, wave.view()->height());
    // 200 px of audio is narrower than the view.
    QCOMPARE(wave.scene()->sceneRect().width(), double(wave.view()->width()));
    QVERIFY(wave.cursorItem());
    // The load replaced the scene, so the marker has to belong to the new one, back at time zero.
    QCOMPARE(wave.cursorItem()->scene(), wave.scene());
    QCOMPARE(wave.cursorItem()->pos(), QPointF(0, 108));
}

void TestWaveform::badWavGivesEmptyWave_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addRow("garbage") << QByteArray("not a wave file at all, just text");
    QTest::addRow("empty") << QByteArray();
    // The length is given because the text contains zero bytes, at the first of which a plain
    // literal would end. The 16 bytes stop right after the fmt tag, before the chunk's size.
    QByteArray cut("RIFF\x24\x00\x00\x00WAVEfmt ", 16);
    QTest::addRow("header cut short") << cut;
}

void TestWaveform::badWavGivesEmptyWave()
{
    QFETCH(QByteArray, content);
    const QString path = m_dir.filePath(QStringLiteral("bad.wav"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    // Values no load here would produce: finding them unchanged below shows that a failed load
    // leaves both globals alone instead of clearing them.
    g_waveSampleCount = 77;
    g_mediaDuration = 5.5;
    AudioWaveWidget wave(nullptr);
    wave.show();
    // Has to be in place before the load, so that the failure message is collected here and can be
    // read below.
    FakeDialogs dialogs;
    QSignalSpy finished(g_signalProxy, &SignalProxy::signal_loadwavefileFinished);
    emit g_signalProxy->signal_startLoadwavfile(path);
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.size(), 1);
    QVERIFY(wave.scene()->peaks().isEmpty());
    // ffmpeg's own last line says why, not an empty waveform alone.
    const QStringList texts = dialogs.questionTexts();
    QCOMPARE(texts.size(), 1);
    // The fixed prefix has 7 characters, so more than 10 means that at least 4 characters of
    // reason follow it.
    QVERIFY2(texts.first().startsWith(QStringLiteral("音频准备失败：")) && texts.first().size() > 10,
             qPrintable(texts.first()));
    QCOMPARE(g_waveSampleCount, 77);
    QCOMPARE(g_mediaDuration, 5.5);
    QVERIFY(wave.cursorItem());
    // The widget must still be able to paint itself with no peaks at all.
    QVERIFY(!wave.grab().isNull());

    // A missing file changes nothing at all.
    AudioScene *scene = wave.scene();
    emit g_signalProxy->signal_startLoadwavfile(m_dir.filePath(QStringLiteral("missing.mp4")));
    emit g_signalProxy->signal_startLoadwavfile(QString());
    QVERIFY(!wave.waveLoader()->isLoading());
    QCOMPARE(finished.size(), 1);
    // An accepted load swaps the scene at once, as loadWav checks, so the same pointer shows that
    // both requests were dropped before that step.
    QCOMPARE(wave.scene(), scene);
}

void TestWaveform::mediaConvertedOnceIntoPrivateFolder()
{
    const QString media = m_dir.filePath(QStringLiteral("movie.mkv"));
    QVERIFY(makeToneBurstMedia(media, 2));
    AudioWaveWidget wave(nullptr);
    wave.show();
    QVERIFY(loadAndWait(media));
    const QString folder = privateTempFolderPath(QStringLiteral("Morvane"));
    QVERIFY2(g_wavPath.startsWith(folder + '/'), qPrintable(g_wavPath));
    // The converted file keeps the whole source name, extension included, as its beginning; what
    // follows is left open.
    QVERIFY(QFileInfo(g_wavPath).fileName().startsWith(QStringLiteral("movie.mkv")));
    // Passes only if neither the group nor others may read the folder; write and execute rights
    // are not looked at.
    QCOMPARE(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    // Two bursts of 1.5 s at 16 kHz.
    QVERIFY(std::abs(g_mediaDuration - 3.0) < 0.1);
    QVERIFY(!wave.scene()->peaks().isEmpty());

    // A second load reuses the WAV.
    const QDateTime made = QFileInfo(g_wavPath).lastModified();
    const QString first = g_wavPath;
    // Lets the clock move on, so that a WAV written again would carry a later time than the first.
    QTest::qWait(20);
    QVERIFY(loadAndWait(media));
    QCOMPARE(g_wavPath, first);
    QCOMPARE(QFileInfo(g_wavPath).lastModified(), made);
}

void TestWaveform::markerFollowsPlayState_data()
{
    QTest::addColumn<int>("playMode");
    QTest::addColumn<double>("pos");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<double>("markerX");
    QTest::addColumn<double>("spanStart");
    QTest::addRow("inside a line") << PlayMode::Playing << 300.0 << 250.0 << 400.0 << 300.0 << 250.0;
    QTest::addRow("between lines") << PlayMode::Playing << 120.0 << -1.0 << -1.0 << 120.0 << -1.0;
    // A position of -1 means there is none. The whole notice is then ignored, including the line's
    // start and end that come with it.
    QTest::addRow("no position") << PlayMode::Playing << -1.0 << 250.0 << 400.0 << 0.0 << -1.0;
    // After a ruler seek in pause the notice must not move the marker away from where the user put
    // it; a slider seek, in the next row, does follow the notice.
    QTest::addRow("ruler seek while paused") << PlayMode::RulerSeek << 300.0 << 250.0 << 400.0 << 0.0 << -1.0;
    QTest::addRow("slider seek while paused") << PlayMode::SliderSeek << 300.0 << 250.0 << 400.0 << 300.0 << 250.0;
}

void TestWaveform::markerFollowsPlayState()
{
    QFETCH(int, playMode);
    QFETCH(double, pos);
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(double, markerX);
    QFETCH(double, spanStart);
    AudioWaveWidget wave(nullptr);
    g_playMode = playMode;
    emit g_signalProxy->signal_noticePlayState(0, pos, start, end);
    // The widget is new in each row, so an ignored notice leaves the marker at 0 and the span
    // start at -1.
    QCOMPARE(wave.cursorItem()->pos(), QPointF(markerX, 108));
    QCOMPARE(wave.scene()->spanStart(), spanStart);
}

void TestWaveform::viewScrollsToSpan()
{
    AudioWaveWidget wave(nullptr);
    wave.resize(800, 182);
    wave.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wave));
    // No audio is loaded, so the scene is widened by hand to give the scroll bar a range.
    wave.scene()->setSceneRect(0, 0, 5000, wave.scene()->sceneRect().height());
    QScrollBar *bar = wave.view()->horizontalScrollBar();
    bar->setValue(0);
    const int w = wave.view()->width();
    emit g_signalProxy->signal_noticePlayState(3, 950, w + 100, w + 200);
    // The line starts right of the visible 0 to w, so the view moves until the start is 20 pixels
    // from its left edge: w + 100 - 20. The position 950 plays no part in this.
    QCOMPARE(bar->value(), w + 80);
    // Inside the visible range nothing scrolls.
    emit g_signalProxy->signal_noticePlayState(4, w + 300, w + 250, w + 400);
    QCOMPARE(bar->value(), w + 80);
    // Without a line, the position leaving the view moves it.
    emit g_signalProxy->signal_noticePlayState(-1, 40, -1, -1);
    // The same margin of 20 applies to a bare position: 40 - 20 = 20.
    QCOMPARE(bar->value(), 20);
}

void TestWaveform::seekLeavesOneMarker_data()
{
    QTest::addColumn<double>("from");
    // The view begins at 3000 and is a little under 800 wide, so the last two rows lie just
    // outside either edge.
    QTest::addColumn<double>("to");
    QTest::addRow("far ahead") << 3500.0 << 9500.0;
    QTest::addRow("far back") << 3500.0 << 1200.0;
    QTest::addRow("just before the view") << 3100.0 << 2900.0;
    QTest::addRow("just past the view") << 3770.0 << 3810.0;
}

// Scrolling moves the pixels already painted: the marker painted before the
// seek must not stay on screen beside the new one.
void TestWaveform::seekLeavesOneMarker()
{
    QFETCH(double, from);
    QFETCH(double, to);
    AudioWaveWidget wave(nullptr);
    wave.resize(800, 182);
    wave.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wave));
    WavePeaks peaks;
    // 120 s at 16 kHz are 12000 blocks and, at zoom 1, 12000 pixels, enough for the farthest
    // target of 9500. The peaks are set directly, so no file or worker is involved.
    peaks.sampleCount = 16000 * 120;
    peaks.blocks.resize(int(peaks.sampleCount / 160));
    wave.scene()->setPeaks(peaks);
    QScrollBar *bar = wave.view()->horizontalScrollBar();
    bar->setValue(3000);
    QWidget *viewport = wave.view()->viewport();
    const int y = viewport->height() - 40;
    emit g_signalProxy->signal_noticePlayState(-1, from, -1, -1);
    // The old marker must really be on screen before the seek, or there would be nothing to leave
    // behind. Painting happens in the event loop, hence the retries.
    QTRY_VERIFY(oneMarkerAt(viewport, y, int(from) - 3000));
    emit g_signalProxy->signal_noticePlayState(-1, to, -1, -1);
    // Without a scroll the row would not test what becomes of moved pixels.
    QVERIFY(bar->value() != 3000);
    // The scene position less the scroll value is the view column: for 2900 the view goes to 2880
    // and the marker to column 20.
    QTRY_VERIFY(oneMarkerAt(viewport, y, int(to) - bar->value()));
}

void TestWaveform::zoomKeepsMarkerTime_data()
{
    QTest::addColumn<bool>("zoomIn");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<double>("markerX");
    // 300 pixels are 3 s at zoom 1, and one step of 0.05 moves the same 3 s to 300 * 1.05 = 315,
    // or 300 * 0.95 = 285 the other way.
    QTest::addRow("in") << true << 1.05 << 315.0;
    QTest::addRow("out") << false << 0.95 << 285.0;
}

void TestWaveform::zoomKeepsMarkerTime()
{
    QFETCH(bool, zoomIn);
    QFETCH(double, zoom);
    QFETCH(double, markerX);
    AudioWaveWidget wave(nullptr);
    g_srtEntries = {entrySeconds(1.0, 2.0)};
    // Builds the block items from g_srtEntries, so the entries have to be set first.
    emit g_signalProxy->signal_updateTimeBlock();
    wave.cursorItem()->setPos(300, 108);
    if (zoomIn)
        emit g_signalProxy->signal_NoticeZoomIn();
    else
        emit g_signalProxy->signal_NoticeZoomOut();
    QVERIFY(std::abs(g_zoomFactor - zoom) < 1e-12);
    // The project's stored scale has to follow the global factor on each zoom.
    QCOMPARE(g_projectSetting.TimeScaleValue, g_zoomFactor);
    QVERIFY(std::abs(wave.cursorItem()->pos().x() - markerX) < 1e-9);
    QCOMPARE(g_timeBlockItems.size(), 1);
    // The entry runs from 1 s to 2 s, so both its x and its width are 100 * zoom, 105 after
    // zooming in.
    QVERIFY(std::abs(g_timeBlockItems.at(0)->pos().x() - 100 * zoom) < 0.001);
    QVERIFY(std::abs(g_timeBlockItems.at(0)->rect().width() - 100 * zoom) < 0.001);
}

void TestWaveform::rulerSeek_data()
{
    QTest::addColumn<bool>("paused");
    QTest::addColumn<QPointF>("press");
    QTest::addColumn<bool>("seeks");
    QTest::addColumn<double>("markerX");
    QTest::addColumn<int>("playMode");
    QTest::addRow("in the ruler") << false << QPointF(150, 10) << true << 150.0 << PlayMode::Playing;
    QTest::addRow("paused") << true << QPointF(150, 10) << true << 150.0 << PlayMode::RulerSeek;
    // The audio of 2 s ends at 200, so a press far behind it is held there; one left of the scene,
    // in the next row, is held at 0.
    QTest::addRow("past the audio") << false << QPointF(1900, 10) << true << 200.0 << PlayMode::Playing;
    QTest::addRow("left of the scene") << false << QPointF(-40, 10) << true << 0.0 << PlayMode::Playing;
    // Paused on purpose: a seek would switch the mode to RulerSeek, so the mode staying at Playing
    // shows that the press was ignored.
    QTest::addRow("under the ruler") << true << QPointF(150, 30) << false << 0.0 << PlayMode::Playing;
}

void TestWaveform::rulerSeek()
{
    QFETCH(bool, paused);
    QFETCH(QPointF, press);
    QFETCH(bool, seeks);
    QFETCH(double, markerX);
    QFETCH(int, playMode);
    const QString path = m_dir.filePath(QStringLiteral("seek.wav"));
    QVERIFY(writeWav(path, blockSamples(32000)));
    AudioWaveWidget wave(nullptr);
    QVERIFY(loadAndWait(path));
    g_isPlayPaused = paused;
    QSignalSpy seek(g_signalProxy, &SignalProxy::signal_SpinposChanged);
    sendScenePress(wave.scene(), press);
    QCOMPARE(seek.size(), seeks ? 1 : 0);
    QCOMPARE(wave.cursorItem()->pos().x(), markerX);
    QCOMPARE(g_playMode, playMode);
    // The signal carries seconds, and at zoom 1 the marker at 150 means 1.5.
    if (seeks)
        QCOMPARE(seek.at(0).at(0).toDouble(), markerX / 100);
}

void TestWaveform::rulerDragFollowsPointer()
{
    const QString path = m_dir.filePath(QStringLiteral("seek.wav"));
    QVERIFY(writeWav(path, blockSamples(32000)));
    AudioWaveWidget wave(nullptr);
    QVERIFY(loadAndWait(path));
    QSignalSpy seek(g_signalProxy, &SignalProxy::signal_SpinposChanged);
    auto send = [&](QEvent::Type type, QPointF p, Qt::MouseButtons buttons) {
        QGraphicsSceneMouseEvent event(type);
        event.setScenePos(p);
        // Stays at the point of the press for the whole drag, as Qt reports it for real mouse
        // events.
        event.setButtonDownScenePos(Qt::LeftButton, QPointF(50, 10));
        // button() names the button that caused an event, and a move has none; the held ones are
        // in buttons().
        event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
        event.setButtons(buttons);
        QApplication::sendEvent(wave.scene(), &event);
    };
    send(QEvent::GraphicsSceneMousePress, QPointF(50, 10), Qt::LeftButton);
    send(QEvent::GraphicsSceneMouseMove, QPointF(120, 90), Qt::LeftButton);  // below the ruler: still seeks
    QCOMPARE(wave.cursorItem()->pos().x(), 120.0);
    send(QEvent::GraphicsSceneMouseRelease, QPointF(120, 90), Qt::NoButton);
    send(QEvent::GraphicsSceneMouseMove, QPointF(160, 10), Qt::NoButton);  // after release: nothing
    QCOMPARE(wave.cursorItem()->pos().x(), 120.0);
    // One seek from the press and one from the drag. Neither the release nor the move after it
    // adds another.
    QCOMPARE(seek.size(), 2);
    QCOMPARE(seek.at(1).at(0).toDouble(), 1.2);
}

void TestWaveform::paintsAtEveryZoom_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addRow("0.25") << 0.25;
    // The one row where 160 / zoom is not whole; the others give 640, 160 and 64 samples per
    // column.
    QTest::addRow("0.3") << 0.3;
    QTest::addRow("1") << 1.0;
    QTest::addRow("2.5") << 2.5;
}

void TestWaveform::paintsAtEveryZoom()
{
    QFETCH(double, zoom);
    // Set before the load, so that the scene is laid out with this factor from the start.
    g_zoomFactor = zoom;
    const QString path = m_dir.filePath(QStringLiteral("paint.wav"));
    // 300 whole blocks and a part block of 37 samples.
    QVector<qint16> samples(16000 * 3 + 37);
    // One period is about 126 samples, shorter than a block of 160, so each whole block swings to
    // nearly 20000 both ways and its column is tall.
    for (int i = 0; i < samples.size(); ++i)
        samples[i] = qint16(20000 * std::sin(i * 0.05));
    QVERIFY(writeWav(path, samples));
    AudioWaveWidget wave(nullptr);
    wave.resize(900, 182);
    wave.show();
    QVERIFY(loadAndWait(path));
    g_srtEntries = {entrySeconds(0.5, 1.5, QStringLiteral("line"))};
    emit g_signalProxy->signal_drawTimeblock();
    // Marker at 1 s, inside the entry from 0.5 s to 1.5 s, so the picture holds wave, block,
    // highlighted span and marker together.
    emit g_signalProxy->signal_noticePlayState(0, 100 * zoom, 50 * zoom, 150 * zoom);
    const QImage image = wave.grab().toImage();
    QVERIFY(!image.isNull());
    // The ruler band is slate; the waveform shows bright columns at mid height.
    const int mid = 30 + 5 + (wave.scene()->sceneRect().height() - 52) / 2;
    QCOMPARE(image.pixelColor(3, 3).rgb(), QColor(55, 90, 119).rgb());
    bool bright = false;
    // Stays left of the entry at 50 * zoom and the marker at 100 * zoom, so a bright pixel here
    // can only come from the waveform.
    for (int x = 0; x < 30 * zoom && !bright; ++x)
        bright = image.pixelColor(x, mid).lightness() > 150;
    QVERIFY(bright);
}

QTEST_MAIN(TestWaveform)
#include "test_waveform.moc"
