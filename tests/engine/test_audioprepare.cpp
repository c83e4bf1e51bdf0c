/*
 * Checks the path from a media file to the 16 kHz mono 16-bit WAV used for recognition. Small
 * tests cover the argument lists, the gain, the WAV check and the file names; the larger ones run
 * prepareAudio and wavForMedia, first with a scripted ffmpeg that logs its calls, then with the
 * real one on generated clips. Extraction feeds resampling through a pipe in a job folder, a quiet
 * result is amplified, and the finished file is moved to its destination. Many tests end by
 * checking that no job folder is left. The tests share one temporary folder and the prepared WAVs
 * remembered for the session.
 */
#include "appstate.h"
#include "audioprepare.h"
#include "ffmpegrun.h"
#include "platformpaths.h"
#include "preparedwav.h"
#include "recognitionjob.h"
#include "testbytes.h"
#include "testenv.h"
#include "testmedia.h"
#include "testskip.h"
#include "wavfile.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <QThread>

#include <clocale>
#include <csignal>

namespace {

// Shifts the bytes out lowest first, so the result does not depend on the byte order of the
// machine: 16000 (0x3E80) gives 80 3E 00 00.
QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (8 * i));
    return b;
}

QByteArray le16(quint16 v)
{
    return le32(v).left(2);
}

// A canonical PCM WAVE file whose samples are the given 16-bit values.
QByteArray pcmWav(int channels, int rate, int bits, const QVector<int> &samples)
{
    QByteArray data;
    // The cast wraps negative samples into two's complement: -500 becomes 0xFE0C, stored as 0C FE.
    // With any depth but 16 a sample takes one byte.
    for (int v : samples)
        data += bits == 16 ? le16(quint16(v)) : QByteArray(1, char(v));
    // The 16 bytes of the format chunk: tag 1 for PCM, channels, rate, bytes per second, bytes per
    // frame, bits. 16 kHz mono with 16 bits gives 32000 and 2.
    const QByteArray fmt = le16(1) + le16(quint16(channels)) + le32(quint32(rate))
                           + le32(quint32(rate * channels * bits / 8))
                           + le16(quint16(channels * bits / 8)) + le16(quint16(bits));
    // No pad byte is added, so the sample data must have an even length; the 8-bit clip below
    // therefore has two samples.
    const QByteArray body = "WAVEfmt " + le32(16) + fmt + "data" + le32(quint32(data.size())) + data;
    // The RIFF size leaves out its own eight bytes: 36 bytes of headers plus data, so 42 for three
    // 16-bit samples in a file of 50 bytes.
    return "RIFF" + le32(quint32(body.size())) + body;
}

// Replaces an existing file. A short write counts as a failure.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Runs the real ffmpeg to make a test clip; true when it succeeded.
bool makeMedia(const QStringList &arguments, const QString &output)
{
    QProcess process;
    // Looks up ffmpeg in PATH and starts it without a shell. The output must come last, after the
    // options that apply to it.
    process.start(QStringLiteral("ffmpeg"),
                  QStringList{"-v", "error", "-y"} + arguments + QStringList{output});
    return process.waitForFinished(120000) && process.exitCode() == 0;
}

// What prepareAudio left in the temporary folder; the tests expect an empty list after success,
// failure and cancelling alike.
QStringList jobFolders()
{
    return QDir(g_tempWavFolder).entryList({"job-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
}

// Blanks, quotes, non-ASCII letters and shell syntax in one file name. Were it ever passed through
// a shell, the touch would leave a file "pwned", which realFfmpeg looks for.
const char *const NastyName = "片段 \"引号\" $(touch pwned) 'x' `id`";

} // namespace

class TestAudioPrepare final : public QObject
{
    Q_OBJECT

private:
    // Holds the files of every test in this class and is deleted with the object. Names are
    // therefore shared between tests, and a test that needs a file to be absent removes it first.
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        initTestFolders();
        QVERIFY(m_dir.isValid());
        // An inherited setting must not influence which ffmpeg the tests run.
        qunsetenv("QUVEXA_FFMPEG");
    }

    void argumentLists()
    {
        // The blank in the path stays inside one argument, as no shell splits the list. The map
        // 0:a:0 takes the first audio stream of the first input and leaves out video.
        QCOMPARE(extractAudioArguments("/m/a b.mp4", "/j/raw.wav"),
                 QStringList({"-y", "-i", "/m/a b.mp4", "-map", "0:a:0", "/j/raw.wav"}));
        QCOMPARE(resampleArguments("/j/raw.wav", "/j/raw1.wav"),
                 QStringList({"-y", "-i", "/j/raw.wav", "-filter_complex",
                              "aformat=sample_fmts=s16:sample_rates=16000:channel_layouts=mono",
                              "/j/raw1.wav"}));
        // 32767 / 10000 = 3.2767, written with two decimals as 3.28.
        QCOMPARE(gainArguments("/j/raw1.wav", "/w/x.wav", 32767.0f / 10000),
                 QStringList({"-y", "-i", "/j/raw1.wav", "-filter_complex", "volume=volume=3.28",
                              "/w/x.wav"}));
    }

    void formatGain_data()
    {
        QTest::addColumn<float>("gain");
        QTest::addColumn<QString>("text");
        QTest::addRow("10000") << float(32767.0 / 10000) << "3.28";
        QTest::addRow("19999") << float(32767.0 / 19999) << "1.64";
        QTest::addRow("1") << float(32767.0 / 1) << "32767.00";
    }
    void formatGain()
    {
        QFETCH(float, gain);
        QFETCH(QString, text);
        // A locale with a decimal comma would turn 3.28 into 3,28, and ffmpeg reads a comma as the
        // separator between filters. Where the locale is not installed, setlocale returns null and
        // the check runs in the current one.
        const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        QCOMPARE(::formatGain(gain), text);
        if (comma)
            std::setlocale(LC_NUMERIC, "C");
    }

    void measureNormalizeGain_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("wanted");
        QTest::addColumn<QString>("gain");
        // The gain lifts the highest sample to full scale: 32767 / 10000 = 3.28.
        QTest::addRow("peak 10000") << pcmWav(1, 16000, 16, {1, 10000, -500}) << true << "3.28";
        // The peak is the largest absolute value, so a negative sample counts the same.
        QTest::addRow("negative peak 10000") << pcmWav(1, 16000, 16, {1, -10000, 5}) << true << "3.28";
        QTest::addRow("peak 19999") << pcmWav(1, 16000, 16, {19999}) << true << "1.64";
        // The limit itself is loud enough: 19999 still gets a gain, 20000 does not.
        QTest::addRow("peak 20000") << pcmWav(1, 16000, 16, {20000}) << false << "";
        QTest::addRow("peak 25000") << pcmWav(1, 16000, 16, {-25000, 3}) << false << "";
        // A peak of zero must give no gain, as it would be the divisor.
        QTest::addRow("silence") << pcmWav(1, 16000, 16, {0, 0, 0}) << false << "";
        QTest::addRow("not a wav") << QByteArray("nothing") << false << "";
    }
    void measureNormalizeGain()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, wanted);
        QFETCH(QString, gain);
        const QString file = path("measure.wav");
        QVERIFY(writeBytes(file, bytes));
        float value = 0;
        QCOMPARE(::measureNormalizeGain(file, &value), wanted);
        // The gain is compared only when one was reported; the other rows leave their text empty.
        if (wanted)
            QCOMPARE(::formatGain(value), gain);
    }

    void isWav16kMono_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("result");
        const QByteArray good = pcmWav(1, 16000, 16, {1, 2, 3});
        QTest::addRow("upper-case suffix") << "x.WAV" << good << true;
        QTest::addRow("44100 Hz") << "x.wav" << pcmWav(1, 44100, 16, {1}) << false;
        QTest::addRow("stereo") << "x.wav" << pcmWav(2, 16000, 16, {1, 2}) << false;
        QTest::addRow("8-bit") << "x.wav" << pcmWav(1, 16000, 8, {1, 2}) << false;
        // The name counts as well as the content: the same bytes are accepted as .WAV above and
        // refused as .wave.
        QTest::addRow("named .wave") << "x.wave" << good << false;
        // Forty bytes end right after the "data" tag, before the chunk size, so the header is cut
        // short.
        QTest::addRow("truncated") << "x.wav" << good.left(40) << false;
        QTest::addRow("missing") << "missing.wav" << QByteArray() << false;
        QTest::addRow("empty name") << "" << QByteArray() << false;
    }
    void isWav16kMono()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, result);
        QString file;
        if (!name.isEmpty()) {
            file = path(name);
            // Several rows use the same name, so the file of the row before must go. Empty bytes
            // mean that no file is written.
            QFile::remove(file);
            if (!bytes.isEmpty())
                QVERIFY(writeBytes(file, bytes));
        }
        QCOMPARE(::isWav16kMono(file), result);
    }

    void preparedWavPath()
    {
        const QString a = ::preparedWavPath("/w", "/one/talk.mp4");
        // The media file's name keeps its suffix and gets eight hex digits before .wav.
        QVERIFY2(QRegularExpression("^/w/talk\\.mp4-[0-9a-f]{8}\\.wav$").match(a).hasMatch(),
                 qPrintable(a));
        // The same source must lead to the same path on each call, or a WAV made earlier would not
        // be found again.
        QCOMPARE(::preparedWavPath("/w", "/one/talk.mp4"), a);
        // Equal file names from different folders must not share a WAV.
        QVERIFY(::preparedWavPath("/w", "/two/talk.mp4") != a);
        QCOMPARE(mediaFileSize(path("none")), 0);
        // An empty input or output path is refused with false.
        QVERIFY(!convertToWav(programAudioTools(), "", path("out.wav")));
        QVERIFY(!convertToWav(programAudioTools(), path("in.mp4"), ""));
    }

    void mediaSizeAbove2GiB()
    {
        const QString file = path("big.bin");
        QFile big(file);
        QVERIFY(big.open(QIODevice::WriteOnly));
        // 0x90000000 is 2415919104 bytes, above the 2147483647 a signed 32-bit size can hold.
        QVERIFY(big.resize(0x90000000LL));  // sparse
        big.close();
        QCOMPARE(mediaFileSize(file), 0x90000000LL);
        QFile::remove(file);
    }

    // The exact argument lists, checked with a stand-in ffmpeg that logs its
    // arguments (one log per step, as extraction and resampling run side by
    // side), reads a piped input and writes a prepared WAV to its output.
    void fakeFfmpeg_data()
    {
        // Samples set the peak the scripted ffmpeg delivers, failing picks the step that goes
        // wrong, and ran and notRun name the steps whose log must or must not exist. A step in
        // neither list is not checked, as resample in the "extract fails" row, which is stopped
        // from outside.
        QTest::addColumn<QVector<int>>("samples");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QStringList>("ran");
        QTest::addColumn<QStringList>("notRun");
        QTest::addColumn<bool>("made");
        const QStringList all{"extract", "resample", "gain"};
        const QStringList extract{"extract"};
        const QStringList both{"extract", "resample"};
        const QStringList gain{"gain"};
        QTest::addRow("quiet gets gain") << QVector<int>{10000, -3} << "" << all << QStringList() << true;
        // A peak of 25000 needs no gain, so the resampled file becomes the result and no third
        // call is made.
        QTest::addRow("loud moved") << QVector<int>{25000, -3} << "" << both << gain << true;
        QTest::addRow("silent moved") << QVector<int>{0, 0} << "" << both << gain << true;
        // The resampling step waits on the pipe and is stopped.
        QTest::addRow("extract fails") << QVector<int>{10000} << "extract" << extract << gain << false;
        // The extraction waits for a reader and is stopped.
        QTest::addRow("convert fails") << QVector<int>{10000} << "resample" << both << gain << false;
        // Ending without reading the pipe leaves no extraction waiting on it.
        QTest::addRow("pipe left unread") << QVector<int>{10000} << "unread" << both << gain << false;
        // The first two steps succeeded here, yet without the gain nothing may appear at the
        // destination.
        QTest::addRow("gain fails") << QVector<int>{10000} << "gain" << all << QStringList() << false;
        // Its whole output written, then killed: a signal is no success.
        QTest::addRow("gain killed") << QVector<int>{10000} << "gain killed" << all << QStringList() << false;
    }
    void fakeFfmpeg()
    {
        QFETCH(QVector<int>, samples);
        QFETCH(QString, failing);
        QFETCH(QStringList, ran);
        QFETCH(QStringList, notRun);
        QFETCH(bool, made);
        const QString script = path("fake-ffmpeg.sh");
        const QString log = path("fake.log");
        const QString fixture = path("fixture.wav");
        // The script tells the steps apart by their filter text: aformat is the resampling, volume
        // the gain, anything else the extraction. It relies on the argument order of the real
        // calls: the input is the third argument, after -y and -i, and the output the last. Each
        // log holds one argument per line and then whether the output was a pipe. The log is
        // written before any failure, so a failing step still counts as run.
        QVERIFY(writeScript(script,
                            "#!/bin/sh\n"
                            "case \"$*\" in *aformat=*) step=resample;; *volume=*) step=gain;; *) step=extract;; esac\n"
                            "for last; do :; done\n"
                            "pipe=no; [ -p \"$last\" ] && pipe=yes\n"
                            "{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; echo \"pipe $pipe\"; }"
                            " > \"$FAKE_LOG.$step\"\n"
                            "[ \"$step\" = \"$FAKE_FAIL\" ] && exit 1\n"
                            // The script opens each pipe itself (exec): a
                            // stopped script leaves no child blocked on an open
                            // of a pipe nobody will ever open at the other end.
                            "if [ -p \"$3\" ] && [ \"$FAKE_FAIL\" != unread ]; then\n"
                            "  exec 3< \"$3\"; cat <&3 > /dev/null; exec 3<&-\n"
                            "fi\n"
                            "exec > \"$last\"\n"
                            // The extraction writes more than a pipe holds, as
                            // real audio does: it ends only once it was read.
                            "if [ $step = extract ]; then\n"
                            "  cat \"$FAKE_WAV\"; head -c 1048576 /dev/zero\n"
                            "else\n"
                            "  cat \"$FAKE_WAV\"\n"
                            "fi\n"
                            "status=$?\n"
                            "[ \"$FAKE_FAIL\" != \"$step killed\" ] || kill -KILL $$\n"
                            "exit $status\n"));
        QVERIFY(writeBytes(fixture, pcmWav(1, 16000, 16, samples)));
        // A log left by the row before would make a step look as if it had run.
        for (const char *step : {"extract", "resample", "gain"})
            QFile::remove(log + "." + QLatin1String(step));
        qputenv("FAKE_LOG", QFile::encodeName(log));
        qputenv("FAKE_WAV", QFile::encodeName(fixture));
        // An empty value matches no step. "unread" matches none either: resampling then skips its
        // input, writes a good file and ends with 0, and the run must still fail. "gain killed"
        // matches only the test at the end of the script, after the output is written.
        qputenv("FAKE_FAIL", failing.toUtf8());

        const QString source = path(QString::fromUtf8(NastyName) + ".mp4");
        const QString destination = path("dest.wav");
        // The old file must be replaced on success and removed on failure, so that a caller cannot
        // take it for the new result.
        QVERIFY(writeBytes(destination, "stale"));
        int result = 0;
        {
            ScopedFfmpeg ffmpeg(script);
            result = prepareAudio(programAudioTools(), source, destination);
        }

        QCOMPARE(result, made ? 0 : -1);
        QCOMPARE(QFile::exists(destination), made);
        QVERIFY(jobFolders().isEmpty());

        auto call = [&](const QString &step) {
            // Dropping empty parts removes the one after the last newline, so the list holds the
            // arguments and the pipe line.
            return QString::fromUtf8(readFileBytes(log + "." + step)).split('\n', Qt::SkipEmptyParts);
        };
        for (const QString &step : ran)
            QVERIFY2(QFile::exists(log + "." + step), qPrintable(step));
        for (const QString &step : notRun)
            QVERIFY2(!QFile::exists(log + "." + step), qPrintable(step));
        const QStringList extract = call("extract");
        // Six arguments and the pipe line; the output path is thus at index 5.
        QCOMPARE(extract.size(), 7);
        QCOMPARE(extract.last(), QString("pipe yes"));  // streamed, never written to disk
        const QString raw = extract[5];
        QVERIFY2(raw.startsWith(g_tempWavFolder + "/job-") && raw.endsWith("/raw.wav"), qPrintable(raw));
        // Cutting ".wav" from raw.wav and adding "1.wav" gives raw1.wav in the same job folder.
        // Below, cutting the seven letters of "raw.wav" leaves the folder itself.
        const QString raw1 = raw.chopped(4) + "1.wav";
        // The folder name differs from run to run, so the expected list is built from the path
        // that was logged. The source must arrive as one argument, unchanged.
        QCOMPARE(extract.mid(0, 6), extractAudioArguments(source, raw));
        if (ran.contains("resample"))
            QCOMPARE(call("resample"), resampleArguments(raw, raw1) + QStringList{"pipe no"});
        // Made in the job folder, then moved into place whole.
        if (ran.contains("gain"))
            QCOMPARE(call("gain"), QStringList({"-y", "-i", raw1, "-filter_complex", "volume=volume=3.28",
                                                raw.chopped(7) + "gain.wav", "pipe no"}));
        // The script copies the fixture whichever step comes last, so equal bytes show that the
        // destination is complete and nothing of the old content is left.
        if (made)
            QCOMPARE(readFileBytes(destination), readFileBytes(fixture));
    }

    void missingFfmpeg()
    {
        const QString destination = path("none.wav");
        {
            // A program that cannot be started must end like a failing one: -1, no output and no
            // job folder.
            ScopedFfmpeg ffmpeg(path("no-such-ffmpeg"));
            QCOMPARE(prepareAudio(programAudioTools(), path("in.mp4"), destination), -1);
        }
        QVERIFY(!QFile::exists(destination));
        QVERIFY(jobFolders().isEmpty());
    }

    // Real ffmpeg on short generated clips.
    void realFfmpeg_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QStringList>("makeArgs");
        QTest::addColumn<bool>("made");
        QTest::addColumn<int>("minPeak");
        QTest::addColumn<int>("maxPeak");
        // An amplitude of 0.2 peaks near 6550, below 20000, so it is raised to almost full scale;
        // without the gain the lower bound of 30000 would fail.
        QTest::addRow("quiet sine gets gain")
            << ".mka" << QStringList{"-f", "lavfi", "-i", "aevalsrc=0.2*sin(2*PI*300*t):d=1"}
            << true << 30000 << 32767;
        // An amplitude of 0.9 peaks near 29500 and gets no gain. Two channels at 44100 Hz make
        // sure that both the mixing down and the rate change are needed.
        QTest::addRow("loud stereo unchanged")
            << ".mka" << QStringList{"-f", "lavfi", "-i", "aevalsrc=0.9*sin(2*PI*300*t):d=1", "-ac", "2", "-ar", "44100"}
            << true << 20000 << 32767;
        // Silence stays silence: the run succeeds with a peak of exactly 0.
        QTest::addRow("silence")
            << ".wav" << QStringList{"-f", "lavfi", "-i", "anullsrc=r=44100:cl=mono", "-t", "1"}
            << true << 0 << 0;
        // First audio stream silent, second loud: the first one is taken.
        QTest::addRow("video with two audio streams")
            << ".mkv"
            << QStringList{"-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=1",
                           "-f", "lavfi", "-i", "anullsrc=r=16000:cl=mono",
                           "-f", "lavfi", "-i", "sine=frequency=300:duration=1",
                           "-map", "0", "-map", "1", "-map", "2", "-t", "1", "-c:v", "mpeg4",
                           "-c:a", "pcm_s16le"}
            << true << 0 << 0;
        // With no audio stream to map the extraction fails, and the old WAV written below must
        // disappear.
        QTest::addRow("video without audio")
            << ".mkv" << QStringList{"-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=1", "-c:v", "mpeg4"}
            << false << 0 << 0;
    }
    void realFfmpeg()
    {
        QFETCH(QString, suffix);
        QFETCH(QStringList, makeArgs);
        QFETCH(bool, made);
        QFETCH(int, minPeak);
        QFETCH(int, maxPeak);
        // The rows with the scripted ffmpeg run everywhere; this one needs the program itself.
        if (ffmpegProgram().isEmpty())
            SKIP_OR_FAIL("ffmpeg is not installed");
        const QString media = path(QString::fromUtf8(NastyName) + suffix);
        QVERIFY(makeMedia(makeArgs, media));
        const QString destination = ::preparedWavPath(g_tempWavFolder, media);
        QVERIFY(writeBytes(destination, pcmWav(1, 16000, 16, {1})));  // stale, replaced or removed

        QCOMPARE(prepareAudio(programAudioTools(), media, destination), made ? 0 : -1);
        QVERIFY(jobFolders().isEmpty());
        // Neither the working folder nor the media folder may hold the file that the name's shell
        // syntax would create.
        QVERIFY(!QFile::exists(QDir::current().filePath("pwned")));
        QVERIFY(!QFile::exists(m_dir.filePath("pwned")));
        QCOMPARE(QFile::exists(destination), made);
        if (!made)
            return;
        // The result must pass the same check that decides whether a WAV can be used without
        // conversion.
        QVERIFY(::isWav16kMono(destination));
        WavFile wav;
        QVERIFY(wav.load(destination));
        // Resampling and container rounding may add or drop a few samples, so 50 ms either way are
        // allowed.
        QVERIFY2(qAbs(wav.duration() - 1.0) < 0.05, qPrintable(QString::number(wav.duration())));
        QVERIFY2(wav.peak16() >= minPeak && wav.peak16() <= maxPeak,
                 qPrintable(QString::number(wav.peak16())));
        QCOMPARE(wavDurationSeconds(destination), 1);
        QFile::remove(destination);
    }

    void wavForMedia()
    {
        if (ffmpegProgram().isEmpty())
            SKIP_OR_FAIL("ffmpeg is not installed");
        const QString folder = path("wavs");
        QVERIFY(QDir().mkpath(folder));

        const QString direct = path("direct.wav");
        QVERIFY(writeBytes(direct, pcmWav(1, 16000, 16, {1, 2})));
        // A file already in the wanted format is returned under its own path, not copied to the
        // folder.
        QCOMPARE(::wavForMedia(programAudioTools(), direct, folder, ExistingWav::Reuse), direct);

        const QString media = path("reuse.wav");
        // A .wav at 44100 Hz: the suffix alone must not spare it the conversion.
        QVERIFY(makeMedia({"-f", "lavfi", "-i", "sine=frequency=300:duration=1", "-ar", "44100"}, media));
        const QString wav = ::wavForMedia(programAudioTools(), media, folder, ExistingWav::Reuse);
        QCOMPARE(wav, ::preparedWavPath(folder, media));
        QVERIFY(::isWav16kMono(wav));

        // Reused without running ffmpeg; made anew when reuse is off.
        {
            // With a program that does not exist, a returned path proves that ffmpeg was not
            // needed.
            ScopedFfmpeg ffmpeg(path("no-such-ffmpeg"));
            QCOMPARE(::wavForMedia(programAudioTools(), media, folder, ExistingWav::Reuse), wav);
            // A forced remake that fails returns an empty path, and the earlier WAV is gone as
            // well, as checked below.
            QCOMPARE(::wavForMedia(programAudioTools(), media, folder, ExistingWav::Remake), QString());
        }
        QVERIFY(!QFile::exists(wav));
    }

    void preparedOncePerSession()
    {
        if (ffmpegProgram().isEmpty())
            SKIP_OR_FAIL("ffmpeg is not installed");
        // The memory of prepared WAVs belongs to the process, so entries from earlier tests are
        // dropped first.
        forgetPreparedWavs();
        const QString media = path("session.mp4");
        QVERIFY(makeMedia({"-f", "lavfi", "-i", "sine=frequency=300:duration=1", "-ar", "44100"}, media));
        QVERIFY(QDir().mkpath(path("first")) && QDir().mkpath(path("second")));
        // Nothing is known about the file until wavForMedia has prepared it.
        QCOMPARE(sessionPreparedWav(media), QString());
        const QString wav = ::wavForMedia(programAudioTools(), media, path("first"), ExistingWav::Reuse);
        QCOMPARE(sessionPreparedWav(media), wav);

        // Another folder asking later gets the same WAV without ffmpeg.
        {
            ScopedFfmpeg ffmpeg(path("no-such-ffmpeg"));
            QCOMPARE(::wavForMedia(programAudioTools(), media, path("second"), ExistingWav::Reuse), wav);
            // Another spelling of the same path must find the same entry.
            QCOMPARE(::wavForMedia(programAudioTools(), path("./session.mp4"), path("second"), ExistingWav::Reuse), wav);
        }
        // The WAV in the first folder was handed out, so none was made in the second.
        QVERIFY(!QFile::exists(::preparedWavPath(path("second"), media)));

        // A changed media file or WAV is prepared again.
        QFile file(media);
        // One more byte changes the file's size, which must make the remembered WAV out of date.
        QVERIFY(file.open(QIODevice::Append));
        file.write("x");
        file.close();
        QCOMPARE(sessionPreparedWav(media), QString());
        // The new WAV goes to the folder asked for now, not back to the first one.
        QCOMPARE(::wavForMedia(programAudioTools(), media, path("second"), ExistingWav::Reuse), ::preparedWavPath(path("second"), media));
        QVERIFY(QFile::remove(::preparedWavPath(path("second"), media)));
        // The media file is unchanged this time; the entry must lapse because its WAV is gone.
        QCOMPARE(sessionPreparedWav(media), QString());
    }

    void cancelKillsFfmpeg()
    {
        // A stand-in ffmpeg that only waits, adding its process id to a list
        // (appended whole, so the list is never seen half written).
        const QString script = path("slow-ffmpeg.sh");
        const QString pidFile = path("slow.pid");
        QFile::remove(pidFile);
        // exec keeps the process id, so the number written is that of the waiting sleep itself.
        // Without it, killing the shell could leave the sleep running unnoticed.
        QVERIFY(writeScript(script, "#!/bin/sh\necho $$ >> \"$SLOW_PID\"\nexec sleep 60\n"));
        ScopedFfmpeg ffmpeg(script);
        qputenv("SLOW_PID", QFile::encodeName(pidFile));
        // Shared with the worker by address, as are result and the lambda's other captures, so it
        // must live until the wait below has returned.
        PrepareControl control;
        int result = 0;
        QThread *worker = QThread::create([&] { result = prepareAudio(programAudioTools(), path("in.mp4"), path("out.wav"), &control); });
        worker->start();
        // Extraction and resampling run side by side: both are waiting.
        QList<QByteArray> pids;
        // Two lines, each with its newline, split into three parts, the last one empty. Waiting
        // for both makes sure that the cancel meets two running processes.
        QTRY_VERIFY_WITH_TIMEOUT((pids = readFileBytes(pidFile).split('\n')).size() == 3, 60000);
        control.cancel = true;
        // result may be read only after this, once the worker has ended.
        QVERIFY(worker->wait(60000));
        delete worker;
        QCOMPARE(result, -1);
        QVERIFY(!QFile::exists(path("out.wav")));
        QVERIFY(jobFolders().isEmpty());
        for (const QByteArray &pid : pids.mid(0, 2)) {
            // Checked before kill, because 0 or a negative number would address a whole process
            // group instead of one process.
            QVERIFY(pid.toInt() > 0);
            // Signal 0 sends nothing and only asks whether the process exists. A killed child that
            // nobody waited for would still be found, so -1 also shows that it was reaped.
            QCOMPARE(::kill(pid_t(pid.toInt()), 0), -1);  // gone, not left running
        }
    }

    void progressFromLog_data()
    {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<double>("share");
        // The share is the time reached divided by the duration: 60 / 120 seconds. ffmpeg ends its
        // status lines with a carriage return, not a newline.
        QTest::addRow("half") << QByteArray("  Duration: 00:02:00.00, start: 0\nsize= 1kB time=00:01:00.00 bitrate=1\r") << 0.5;
        // Hours count too: 5400 / 7200 seconds.
        QTest::addRow("hours") << QByteArray("Duration: 02:00:00.00,\nsize=2 time=01:30:00.00 x\r") << 0.75;
        // Without a duration there is nothing to divide by, so the share stays 0.
        QTest::addRow("no duration") << QByteArray("size= 1kB time=00:01:00.00 bitrate\r") << 0.0;
        // 11 of 10 seconds is held at 1, so a progress display cannot run past its end.
        QTest::addRow("past the end") << QByteArray("Duration: 00:00:10.00,\ntime=00:00:11.00 \r") << 1.0;
        // The time is cut off in the middle; a half-read number must not count as progress.
        QTest::addRow("cut line") << QByteArray("Duration: 00:00:10.00,\ntime=00:00:0") << 0.0;
    }

    void progressFromLog()
    {
        QFETCH(QByteArray, log);
        QFETCH(double, share);
        FfmpegProgress progress;
        progress.feed(log);
        QCOMPARE(progress.share(), share);
    }
};

QTEST_GUILESS_MAIN(TestAudioPrepare)
#include "test_audioprepare.moc"
