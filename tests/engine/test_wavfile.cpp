/*
 * Builds small WAVE files byte by byte, valid and damaged, and checks what WavFile and findWavData
 * make of them. A WavSpec holds the header fields, its bytes() turns them into a file image, and
 * writeFile() puts that image into the temporary folder from which the reader loads it. Declared
 * sizes are kept apart from the real ones, so that a header can claim more than the file holds.
 * The last test turns to files made by ffmpeg and compares the reader with ffprobe.
 */
#include "platformpaths.h"
#include "testenv.h"
#include "testskip.h"
#include "wavfile.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Byte i of the value, counted from the lowest, goes to place i, or to place 3 - i when big is
// set. 0x01020304 becomes 04 03 02 01 in a RIFF file and 01 02 03 04 in a RIFX file.
QByteArray u32(quint32 v, bool big = false)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[big ? 3 - i : i] = char(v >> (8 * i));
    return b;
}

QByteArray u16(quint16 v, bool big = false)
{
    QByteArray b(2, '\0');
    b[big ? 1 : 0] = char(v);
    b[big ? 0 : 1] = char(v >> 8);
    return b;
}

// The declared size is independent of the body, which lets a test claim 200 bytes and supply 10.
// No padding byte follows an odd body; a test that wants one has to put it into the body.
QByteArray chunk(const QByteArray &id, quint32 size, const QByteArray &body, bool big = false)
{
    return id + u32(size, big) + body;
}

// A WAVE file: header fields, chunks between "fmt " and "data", then the
// "data" chunk with a declared size and its bytes.
struct WavSpec
{
    QByteArray id = "RIFF";
    quint32 fmtSize = 16;
    quint16 formatTag = 1;
    quint16 channels = 1;
    quint32 rate = 16000;
    quint16 bits = 16;
    qint64 byteRate = -1;  // -1: computed
    QByteArray fmtExtra;  // bytes after the first 16 of the format chunk
    QByteArray between;
    qint64 dataSize = -1;  // -1: size of data
    QByteArray data;

    QByteArray bytes() const
    {
        // The id alone decides the byte order of the numbers written here. The contents of
        // fmtExtra, between and data are copied as given, so in a RIFX file the caller has to
        // supply them in the right order.
        const bool big = id == "RIFX";
        // The product is formed in 64 bits and then cut to 32. For the defaults it is 16000 * 16 /
        // 8 * 1 = 32000.
        const quint32 rateBytes =
            byteRate < 0 ? quint32(quint64(rate) * bits / 8 * channels) : quint32(byteRate);
        QByteArray fmt = u16(formatTag, big) + u16(channels, big) + u32(rate, big)
                         + u32(rateBytes, big) + u16(quint16(channels * bits / 8), big)
                         + u16(bits, big);
        // Without fmtExtra, zeros fill the format chunk up to its declared size. The cap of 64
        // keeps a declared size of 2^31 from allocating that much memory; such a chunk gets 48
        // zeros after its 16 bytes.
        fmt += fmtExtra.isEmpty() ? QByteArray(int(qMin<quint32>(fmtSize, 64)) - 16, '\0') : fmtExtra;
        QByteArray body = "WAVE" + chunk("fmt ", fmtSize, fmt, big) + between
                          + chunk("data", dataSize < 0 ? data.size() : quint32(dataSize), data, big);
        // The outer size is that of the body really built, even when the size declared for a chunk
        // inside it is false.
        return id + u32(body.size(), big) + body;
    }
};

} // namespace

class TestWavFile final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }

private slots:
    void initTestCase()
    {
        initTestFolders();
        QVERIFY(m_dir.isValid());
    }

    void load_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("dataOffset");
        QTest::addColumn<qint64>("dataSize");

        WavSpec s;
        // 12 bytes of file header, 8 + 16 for the format chunk and 8 for the data chunk's own
        // header make 44, the smallest file accepted here. The next row is one byte shorter and
        // must fail.
        QTest::addRow("canonical empty data") << s.bytes() << true << 44LL << 0LL;
        QTest::addRow("43 bytes") << s.bytes().left(43) << false << 0LL << 0LL;
        s.data = QByteArray(8, '\1');
        QTest::addRow("8 data bytes") << s.bytes() << true << 44LL << 8LL;
        QTest::addRow("data one byte past the end") << s.bytes().chopped(1) << false << 0LL << 0LL;

        WavSpec list = s;
        list.between = chunk("LIST", 10, QByteArray(10, 'i'));
        QTest::addRow("LIST chunk") << list.bytes() << true << 62LL << 8LL;
        // The data begins at 44 + 8 + 3 = 55. A reader that skipped a padding byte after the odd
        // chunk would miss the data chunk's header by one.
        list.between = chunk("LIST", 3, "abc");
        QTest::addRow("odd chunk size, no padding") << list.bytes() << true << 55LL << 8LL;
        list.between = chunk("fact", 4, QByteArray(4, '\0'));
        QTest::addRow("fact of 4") << list.bytes() << true << 56LL << 8LL;
        list.between = chunk("fact", 8, QByteArray(8, '\0'));
        QTest::addRow("fact of 8") << list.bytes() << false << 0LL << 0LL;
        list.between = chunk("LIST", 200, QByteArray(10, 'i'));
        QTest::addRow("chunk size past the end") << list.bytes() << false << 0LL << 0LL;
        // The chunk's body starts at 44, and 44 + 0xFFFFFFF0 wraps to 28 in 32 bits, which would
        // lead back into the file. The sum has to be made in a wider type for the chunk to be
        // refused.
        list.between = chunk("LIST", 0xFFFFFFF0u, QByteArray(10, 'i'));
        QTest::addRow("chunk size near 4 GiB") << list.bytes() << false << 0LL << 0LL;

        WavSpec fmt18 = s;
        fmt18.fmtSize = 18;
        QTest::addRow("fmt of 18") << fmt18.bytes() << true << 46LL << 8LL;
        // Taken as a signed 32-bit number this size is negative, so a plain "less than the file
        // size" test on such a number would let it through.
        fmt18.fmtSize = 0x80000000u;
        QTest::addRow("fmt size 2^31") << fmt18.bytes() << false << 0LL << 0LL;

        WavSpec ext = s;
        ext.formatTag = 0xFFFE;
        ext.fmtSize = 40;
        // The length is given because the literal contains zero bytes; without it QByteArray would
        // stop at the first one and be empty.
        const QByteArray guidTail("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
        // 2 + 2 + 4 + 2 + 14 = 24 extra bytes bring the format chunk to the declared 40, and the
        // data to 20 + 40 + 8 = 68. The two rows differ only in the u16 before guidTail, so that
        // field must decide whether the file is accepted.
        ext.fmtExtra = u16(22) + u16(16) + u32(4) + u16(1) + guidTail;
        QTest::addRow("extensible pcm") << ext.bytes() << true << 68LL << 8LL;
        ext.fmtExtra = u16(22) + u16(16) + u32(4) + u16(3) + guidTail;
        QTest::addRow("extensible float") << ext.bytes() << false << 0LL << 0LL;

        WavSpec huge = s;
        // Only 8 data bytes follow, so both sizes reach past the end. The field is 64 bits wide,
        // which keeps 0xFFFFFFFF distinct from the -1 that asks for the real size.
        huge.dataSize = 0x80000000LL;
        QTest::addRow("data size 2^31") << huge.bytes() << false << 0LL << 0LL;
        huge.dataSize = 0xFFFFFFFFLL;
        QTest::addRow("data size 2^32-1") << huge.bytes() << false << 0LL << 0LL;

        WavSpec bits = s;
        bits.bits = 8;
        QTest::addRow("8-bit") << bits.bytes() << true << 44LL << 8LL;
        bits.bits = 32;
        bits.channels = 2;
        QTest::addRow("32-bit stereo") << bits.bytes() << true << 44LL << 8LL;
        bits.bits = 24;
        QTest::addRow("24-bit") << bits.bytes() << false << 0LL << 0LL;

        WavSpec bad = s;
        bad.formatTag = 3;
        QTest::addRow("float") << bad.bytes() << false << 0LL << 0LL;
        bad = s;
        // The other fields give 32000 bytes per second, so the header contradicts itself and is
        // refused.
        bad.byteRate = 16000;
        QTest::addRow("wrong byte rate") << bad.bytes() << false << 0LL << 0LL;
        bad = s;
        bad.channels = 0;
        QTest::addRow("no channels") << bad.bytes() << false << 0LL << 0LL;
        bad = s;
        bad.rate = 0x7FFFFFFF;
        bad.bits = 32;
        bad.channels = 2;
        // 0x7FFFFFFF * 4 bytes * 2 channels is 0x3FFFFFFF8, whose low 32 bits are this value. A
        // check done in 32 bits would find the header consistent.
        bad.byteRate = 0xFFFFFFF8u;  // the product wrapped to 32 bits
        QTest::addRow("byte rate overflow") << bad.bytes() << false << 0LL << 0LL;
        bad = s;
        bad.id = "RIFY";
        QTest::addRow("unknown id") << bad.bytes() << false << 0LL << 0LL;
        QTest::addRow("no fmt") << QByteArray(s.bytes()).replace("fmt ", "fmx ") << false << 0LL << 0LL;
        QTest::addRow("empty file") << QByteArray() << false << 0LL << 0LL;
    }
    // Each row goes through three readers that must agree on validity: load(), loadHeader() and
    // findWavData() on the bytes in memory. A refused file leaves offset and size at 0, and
    // loadHeader() gives the position of the data without holding the data itself.
    void load()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QFETCH(qint64, dataOffset);
        QFETCH(qint64, dataSize);
        const QString path = writeFile(QStringLiteral("case.wav"), bytes);

        WavFile wav;
        QCOMPARE(wav.load(path), valid);
        QCOMPARE(wav.dataOffset(), dataOffset);
        QCOMPARE(wav.dataSize(), dataSize);
        QCOMPARE(wav.data() != nullptr, valid);
        if (valid) {
            QCOMPARE(wav.fileSize(), qint64(bytes.size()));
            QCOMPARE(QByteArray(wav.data(), int(dataSize)), bytes.mid(int(dataOffset), int(dataSize)));
        }

        WavFile header;
        QCOMPARE(header.loadHeader(path), valid);
        QCOMPARE(header.dataOffset(), dataOffset);
        QCOMPARE(header.dataSize(), dataSize);
        QVERIFY(!header.data());

        qint64 offset = 0, size = 0;
        QCOMPARE(findWavData(bytes.constData(), bytes.size(), &offset, &size), valid);
    }

    void bigEndian()
    {
        WavSpec s;
        s.id = "RIFX";
        s.channels = 2;
        s.rate = 44100;
        // The samples come back from data() in the file's own order; only the header numbers are
        // converted. The byte rate is 44100 * 2 channels * 2 bytes = 176400.
        s.data = QByteArray("\x01\x02\x03\x04", 4);
        WavFile wav;
        QVERIFY(wav.load(writeFile(QStringLiteral("big.wav"), s.bytes())));
        QVERIFY(WavFile::IsSwap(&wav.head()));
        QVERIFY(!WavFile::IsSwap(nullptr));
        QCOMPARE(wav.channels(), 2);
        QCOMPARE(wav.sampleRate(), 44100);
        QCOMPARE(wav.head().byteRate, 176400);
        QCOMPARE(wav.head().blockAlign, int16_t(4));
        QCOMPARE(wav.bitsPerSample(), 16);
        QCOMPARE(QByteArray(wav.data(), 4), s.data);
    }

    void failedLoadKeepsHeaderClearsData()
    {
        WavSpec s;
        s.data = QByteArray(32, '\1');
        WavFile wav;
        QVERIFY(wav.load(writeFile(QStringLiteral("good.wav"), s.bytes())));
        // After the failure the sample rate is still that of the good file while the data is gone,
        // so a caller must go by the result of load(), not by the header.
        QVERIFY(!wav.load(writeFile(QStringLiteral("bad.wav"), QByteArray(43, 'x'))));
        QCOMPARE(wav.sampleRate(), 16000);
        QCOMPARE(wav.dataSize(), 0);
        QVERIFY(!wav.data());
        QVERIFY(!wav.load(m_dir.filePath(QStringLiteral("missing.wav"))));
    }

    void samplesAndPeak_data()
    {
        QTest::addColumn<QVector<int>>("samples");
        QTest::addColumn<int>("peak");
        QTest::addRow("silence") << QVector<int>{0, 0, 0} << 0;
        QTest::addRow("positive peak") << QVector<int>{100, 10000, -9000} << 10000;
        QTest::addRow("negative peak") << QVector<int>{100, -25000, 20000} << 25000;
        // The peak of -32768 is 32768, which does not fit in 16 signed bits; the absolute value
        // has to be taken in a wider type.
        QTest::addRow("full negative") << QVector<int>{5, -32768, 32767} << 32768;
    }
    void samplesAndPeak()
    {
        QFETCH(QVector<int>, samples);
        QFETCH(int, peak);
        WavSpec s;
        s.between = chunk("LIST", 3, "odd");  // samples at an odd offset
        for (int v : samples)
            s.data += u16(quint16(v));
        WavFile wav;
        QVERIFY(wav.load(writeFile(QStringLiteral("peak.wav"), s.bytes())));
        QCOMPARE(wav.dataOffset() % 2, 1LL);
        QCOMPARE(wav.sampleCount16(), qint64(samples.size()));
        for (int i = 0; i < samples.size(); ++i)
            QCOMPARE(int(wav.sample16(i)), samples[i]);
        QCOMPARE(wav.peak16(), peak);
        QCOMPARE(wav.duration(), samples.size() / 16000.0);
    }

    void sizeLimit()
    {
        // Sparse files: a valid header whose data chunk fills the file.
        auto sparse = [this](const QString &name, qint64 size) {
            WavSpec s;
            // The data chunk claims everything after the 44 header bytes, and resize() then makes
            // the file that long. The outer size field stays at 36, so a reader that trusted it
            // would wrongly refuse the file at the limit.
            s.dataSize = size - 44;
            const QString path = m_dir.filePath(name);
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(s.bytes());
            file.resize(size);
            return path;
        };
        WavFile wav;
        QVERIFY(wav.loadHeader(sparse(QStringLiteral("limit.wav"), WavFile::MaxFileSize)));
        QCOMPARE(wav.dataSize(), WavFile::MaxFileSize - 44);
        const QString over = sparse(QStringLiteral("over.wav"), WavFile::MaxFileSize + 1);
        QVERIFY(!wav.loadHeader(over));
        QVERIFY(!wav.load(over));
    }

    // Files that ffmpeg writes (with its LIST chunk) read as ffprobe sees them.
    void agreesWithFfprobe_data()
    {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("bits");
        QTest::addRow("8-bit mono") << "pcm_u8" << 1 << 8000 << 8;
        QTest::addRow("16-bit stereo") << "pcm_s16le" << 2 << 44100 << 16;
        QTest::addRow("16-bit mono 16k") << "pcm_s16le" << 1 << 16000 << 16;
        QTest::addRow("32-bit mono") << "pcm_s32le" << 1 << 22050 << 32;
    }
    void agreesWithFfprobe()
    {
        QFETCH(QString, codec);
        QFETCH(int, channels);
        QFETCH(int, rate);
        QFETCH(int, bits);
        if (ffmpegProgram().isEmpty() || ffprobeProgram().isEmpty())
            SKIP_OR_FAIL("ffmpeg is not installed");
        const QString path = m_dir.filePath(codec + QString::number(channels) + ".wav");
        QProcess ffmpeg;
        QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=1.37",
                         "-ac", QString::number(channels), "-ar", QString::number(rate),
                         "-c:a", codec};
        ffmpeg.start(ffmpegProgram(), args << path);
        QVERIFY(ffmpeg.waitForFinished(60000));
        QCOMPARE(ffmpeg.exitCode(), 0);
        // Without this chunk the file would not exercise the search past foreign chunks, and the
        // test would show less than intended.
        QVERIFY(readHead(path).contains("LIST"));

        QProcess probe;
        probe.start(ffprobeProgram(), {"-v", "error", "-show_entries",
                                       "stream=channels,sample_rate,duration", "-of",
                                       "default=noprint_wrappers=1", path});
        QVERIFY(probe.waitForFinished(60000));
        QMap<QString, QString> values;
        // ffprobe prints one key=value pair per line; lines without a key before the equals sign
        // are passed over.
        for (const QString &line : QString::fromUtf8(probe.readAllStandardOutput()).split('\n')) {
            const int eq = line.indexOf('=');
            if (eq > 0)
                values[line.left(eq)] = line.mid(eq + 1).trimmed();
        }

        WavFile wav;
        QVERIFY(wav.load(path));
        QCOMPARE(wav.channels(), values.value("channels").toInt());
        QCOMPARE(wav.sampleRate(), values.value("sample_rate").toInt());
        QCOMPARE(wav.channels(), channels);
        QCOMPARE(wav.bitsPerSample(), bits);
        QVERIFY2(qAbs(wav.duration() - values.value("duration").toDouble()) < 0.001,
                 qPrintable(QString::number(wav.duration()) + " vs " + values.value("duration")));
    }

private:
    static QByteArray readHead(const QString &path)
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.read(256);
    }
};

// Supplies a main() without a GUI application. The moc file is included below because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(TestWavFile)
#include "test_wavfile.moc"
