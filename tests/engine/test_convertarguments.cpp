/*
 * Checks the ffmpeg command lines for conversions at two levels. Tables compare argument lists,
 * filter values, colours, job names and output paths with expected text, and feed sample lines to
 * the readers of ffmpeg's progress and errors. Where text alone proves little, real runs follow:
 * styles and awkward subtitle paths go through an actual filter, and encoded files have their bit
 * rate measured. Those slots need working ffmpeg and ffprobe programs and take their time limits
 * from the helpers.
 */
#include "convertarguments.h"
#include "ffmpegfailure.h"
#include "platformpaths.h"
#include "testbytes.h"
#include "testmedia.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

// Lets the two types be stored in a QVariant and so be used as table columns.
Q_DECLARE_METATYPE(ConvertOptions)
Q_DECLARE_METATYPE(SubtitleStyle)

namespace {

// Runs ffmpeg on one generated frame through the given "-vf" value.
bool filterRuns(const QString &filter, QString *log)
{
    QProcess process;
    // Merged channels put ffmpeg's error text, which goes to standard error, into the log. The
    // null device as input keeps it from waiting for keys.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    // A generated test picture goes through the filter into the null muxer, so no media file is
    // needed and none is written; "-v error" keeps ordinary messages out of the log.
    process.start(ffmpegProgram(), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                                    QStringLiteral("lavfi"), QStringLiteral("-i"),
                                    QStringLiteral("testsrc=size=160x120:rate=5:duration=1"), QStringLiteral("-vf"),
                                    filter, QStringLiteral("-frames:v"), QStringLiteral("2"), QStringLiteral("-f"),
                                    QStringLiteral("null"), QStringLiteral("-")});
    const bool finished = process.waitForFinished(60000);
    *log = QString::fromUtf8(process.readAll());
    // A program that cannot be started, runs past 60 seconds or crashes counts as failed, the same
    // as a nonzero exit code.
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Undoes ffmpeg's two levels of filter escaping: the filter name, then each
// ':'-separated option as the filter receives it.
QStringList filterParts(const QString &text)
{
    // First level, the filter graph: a backslash is dropped and the character after it kept. A
    // bare special character would end or split the filter, so it gives an entry that matches no
    // expected list. For example a\\\:b becomes a\:b here and a:b in the second loop.
    QString graph;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\') && i + 1 < text.size())
            ++i;
        else if (QStringLiteral("[],;'").contains(text[i]))
            return {QStringLiteral("unescaped special character")};
        graph += text[i];
    }
    // The first '=' ends the filter name; later ones, as in "force_style=", belong to the options.
    const int eq = graph.indexOf(QLatin1Char('='));
    QStringList parts{graph.left(eq)};
    QString part;
    for (int i = eq + 1; i < graph.size(); ++i) {
        // Second level, the options: an escaped colon stays in the value, a bare one starts the
        // next option.
        if (graph[i] == QLatin1Char('\\') && i + 1 < graph.size()) {
            part += graph[++i];
        } else if (graph[i] == QLatin1Char(':')) {
            parts << part;
            part.clear();
        } else {
            part += graph[i];
        }
    }
    return parts << part;
}

const QString kSrt = QStringLiteral("1\n00:00:00,000 --> 00:00:01,000\nhello\n\n");

// Converting /v/in.mp4 into `output`; `set` fills in the page's fields.
ConvertOptions conversionTo(const QString &output, const std::function<void(ConvertOptions &)> &set = nullptr)
{
    ConvertOptions options;
    options.source = QStringLiteral("/v/in.mp4");
    options.output = output;
    // The default is an empty std::function, and calling that would throw.
    if (set)
        set(options);
    return options;
}

// The default style with what `set` changes.
SubtitleStyle styled(const std::function<void(SubtitleStyle &)> &set)
{
    // Unlike conversionTo, this calls the function unchecked, so it must not be empty.
    SubtitleStyle style;
    set(style);
    return style;
}

// The built list follows "-v error" unchanged, so it is tested as ffmpeg would receive it. A
// failed start, a crash or more than two minutes give false.
bool runConversion(const QStringList &args)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(ffmpegProgram(), QStringList{QStringLiteral("-v"), QStringLiteral("error")} + args);
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

// The video stream's bit rate in kbit/s as ffprobe reads it; 0 when it cannot.
double videoKbitRate(const QString &path)
{
    QProcess probe;
    // The output format drops section wrappers and key names, which leaves a bare number in bit/s.
    // Text such as N/A converts to 0, and that fails the caller's range check.
    probe.start(ffprobeProgram(), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                   QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                                   QStringLiteral("stream=bit_rate"), QStringLiteral("-of"),
                                   QStringLiteral("default=nw=1:nk=1"), path});
    if (!probe.waitForFinished(60000))
        return 0;
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed().toDouble() / 1000.0;
}

} // namespace

class TestConvertArguments final : public QObject
{
    Q_OBJECT
private slots:
    void argumentList_data();
    void argumentList();
    void styleFields_data();
    void styleFields();
    void subtitlePathReachesFfmpeg_data();
    void subtitlePathReachesFfmpeg();
    void colourText_data();
    void colourText();
    void progressPercent_data();
    void progressPercent();
    void videoRateReachesTheFile();
    void jobNames_data();
    void jobNames();
    void partialOutput_data();
    void partialOutput();
    void failureReason_data();
    void failureReason();
};

void TestConvertArguments::argumentList_data()
{
    QTest::addColumn<ConvertOptions>("options");
    QTest::addColumn<QStringList>("expected");  // "<vf>" stands for the filter value
    // Constant quality without a bit rate; with one, that rate and no "-crf".
    const QStringList x264{"-c:v", "libx264", "-preset", "slower", "-crf", "23"};
    const QStringList x264Rate{"-c:v", "libx264", "-preset", "slower"};
    // An unset option adds no argument, but "-ac 1" is there without being asked for, so the sound
    // becomes mono.
    QTest::addRow("all from the source") << conversionTo("/o/out.mp4")
                                         << (QStringList{"-y", "-i", "/v/in.mp4"} + x264
                                             + QStringList{"-ac", "1", "/o/out.mp4"});
    QTest::addRow("every option") << conversionTo("/o/out.mp4",
                                                  [](ConvertOptions &o) {
                                                      // The spaces around the X are dropped and it turns
                                                      // into '*'. The buffer size is twice the video rate:
                                                      // 8000 gives 16000k.
                                                      o.videoSize = "720   X 576";
                                                      o.videoRate = "8000";
                                                      o.frameRate = "29.97";
                                                      o.audioRate = "128";
                                                      o.sampleRate = "16000";
                                                      o.profile = "high";
                                                  })
                                  << (QStringList{"-y", "-i", "/v/in.mp4", "-s", "720*576"} + x264Rate
                                      + QStringList{"-b:v", "8000k", "-maxrate", "8000k", "-bufsize",
                                                    "16000k", "-r", "29.97", "-ab", "128k", "-ar", "16000",
                                                    "-ac", "1", "-profile:v", "high", "/o/out.mp4"});
    QTest::addRow("subtitle before the rates") << conversionTo("/o/out.mp4",
                                                               [](ConvertOptions &o) {
                                                                   o.videoSize = "1920 X 1080";
                                                                   o.videoRate = "600";
                                                                   o.subtitle = "/s/a.srt";
                                                               })
                                               << (QStringList{"-y", "-i", "/v/in.mp4", "-s", "1920*1080"}
                                                   + x264Rate
                                                   + QStringList{"-vf", "<vf>", "-b:v", "600k", "-maxrate", "600k",
                                                                 "-bufsize", "1200k", "-ac", "1", "/o/out.mp4"});
    // A name that starts with a dash would be read as an option; the "file:" prefix makes it a
    // path.
    QTest::addRow("output that looks like an option") << conversionTo("-f")
                                                      << (QStringList{"-y", "-i", "/v/in.mp4"} + x264
                                                          + QStringList{"-ac", "1", "file:-f"});
}

void TestConvertArguments::argumentList()
{
    QFETCH(ConvertOptions, options);
    QFETCH(QStringList, expected);
    // The filter value is taken from subtitleFilterArgument itself, so this slot checks just where
    // it stands in the list. Its content is checked by styleFields and subtitlePathReachesFfmpeg.
    const int vf = expected.indexOf(QStringLiteral("<vf>"));
    if (vf >= 0)
        expected[vf] = subtitleFilterArgument(options.subtitle, options.style);
    QCOMPARE(buildConvertArguments(options), expected);
}

void TestConvertArguments::styleFields_data()
{
    QTest::addColumn<SubtitleStyle>("style");
    QTest::addColumn<QString>("expected");
    const QString tail = QStringLiteral("Italic=0,Underline=0,Outline=0,Shadow=0,");
    QTest::addRow("defaults") << SubtitleStyle()
                              << "FontName=Microsoft YaHei,FontSize=16,PrimaryColour=&Hffffff&,Bold=0," + tail
            + "MarginV=10,Outline=0,OutlineColour=&H000&";
    QTest::addRow("bold, red, wide outline, CJK font")
        << styled([](SubtitleStyle &s) {
               s.fontName = "微软雅黑";
               s.fontSize = 24;
               s.primaryColour = "&H0000ff&";
               s.bold = true;
               s.marginV = 40;
               s.outline = 3;
               s.outlineColour = "&Hff0810&";
           })
        << "FontName=微软雅黑,FontSize=24,PrimaryColour=&H0000ff&,Bold=1," + tail
            + "MarginV=40,Outline=3,OutlineColour=&Hff0810&";
    // A comma separates style fields, so it is taken out of the font name and the rest stays one
    // value. The '=', quote and colon remain and rely on escaping.
    QTest::addRow("font name cannot add style fields")
        << styled([](SubtitleStyle &s) { s.fontName = "Evil,MarginV=999':x"; })
        << "FontName=EvilMarginV=999':x,FontSize=16,PrimaryColour=&Hffffff&,Bold=0," + tail
            + "MarginV=10,Outline=0,OutlineColour=&H000&";
}

void TestConvertArguments::styleFields()
{
    QFETCH(SubtitleStyle, style);
    QFETCH(QString, expected);
    // The colon in the path shows that it is not split there: three parts must come out, the
    // filter name, the path and the style, with their escapes undone.
    const QStringList parts = filterParts(subtitleFilterArgument(QStringLiteral("/s/a.srt:x"), style));
    QCOMPARE(parts, (QStringList{"subtitles", "/s/a.srt:x", "force_style=" + expected}));
    // ffmpeg accepts every style it is given.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.srt"));
    QVERIFY(writeFileBytes(path, kSrt.toUtf8()));
    QString log;
    QVERIFY2(filterRuns(subtitleFilterArgument(path, style), &log), qPrintable(log));
}

void TestConvertArguments::subtitlePathReachesFfmpeg_data()
{
    // The names hold characters with a meaning to the filter parser, or test the suffix. Each file
    // gets the same SRT text, b.ass too.
    QTest::addColumn<QString>("name");
    QTest::addRow("plain") << "a.srt";
    QTest::addRow("spaces and quotes") << "my 'x' \"y\".srt";
    QTest::addRow("colon, equals, semicolon") << "a:b=c;d.srt";
    QTest::addRow("comma and brackets") << "a,b[0]out].srt";
    // Unescaped, this name would close a quote, add a drawbox filter and open a second subtitles
    // filter.
    QTest::addRow("filter injection") << "x.srt',drawbox=c=red[v];[v]null,subtitles='y.srt";
    // On disk this is a\b\\c.srt, so both a single and a doubled backslash have to survive.
    QTest::addRow("backslashes") << "a\\b\\\\c.srt";
    QTest::addRow("non-ASCII") << "字幕 ä.srt";
    QTest::addRow("ass suffix") << "b.ass";
    QTest::addRow("capital suffix") << "C.SRT";
}

void TestConvertArguments::subtitlePathReachesFfmpeg()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    // The folder name has a colon and a comma too, so even the plain row needs escaping.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub:dir,1")));
    const QString path = dir.path() + QStringLiteral("/sub:dir,1/") + name;
    QVERIFY2(writeFileBytes(path, kSrt.toUtf8()), qPrintable(path));
    QString log;
    QVERIFY2(filterRuns(subtitleFilterArgument(path, SubtitleStyle()), &log), qPrintable(log));
    // A file that does not exist under that exact name fails: the path arrived unchanged.
    QVERIFY(QFile::remove(path));
    QVERIFY(!filterRuns(subtitleFilterArgument(path, SubtitleStyle()), &log));
}

void TestConvertArguments::colourText_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("expected");
    // ASS colours are written blue, green, red, so pure red ends in ff.
    QTest::addRow("red") << QColor(255, 0, 0) << "&H0000ff&";
    // Each component takes two hex digits: 16 is 10 and 8 is 08. Without padding the digits would
    // be ff810.
    QTest::addRow("small components") << QColor(16, 8, 255) << "&Hff0810&";
    QTest::addRow("white") << QColor(Qt::white) << "&Hffffff&";
    QTest::addRow("black") << QColor(Qt::black) << "&H000000&";
}

void TestConvertArguments::colourText()
{
    QFETCH(QColor, colour);
    QFETCH(QString, expected);
    QCOMPARE(assColourText(colour), expected);
}

void TestConvertArguments::progressPercent_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<qint64>("durationMs");
    QTest::addColumn<int>("expected");
    QTest::addRow("half") << "frame= 1500 fps= 30 q=28.0 size= 2048kB time=00:01:00.00 bitrate= 279.6kbits/s"
                          << qint64(120000) << 50;
    // At 15 fps from a 25 fps source the frame counter reaches 60 % of the
    // source's frames: the time still says how far the output is.
    QTest::addRow("fewer frames than the source") << "frame=  120 fps=60 q=-1.0 Lsize=  30kB time=00:00:07.93 "
                                                     "bitrate=  31.0kbits/s speed=3.9x"
                                                  << qint64(8000) << 99;
    QTest::addRow("hours") << "frame=90000 fps=500 q=28.0 size=1kB time=01:00:00.00 bitrate=1k" << qint64(7200000)
                           << 50;
    QTest::addRow("rounds down") << "frame=  2 fps=1 q=0 size=0kB time=00:00:00.66 bitrate=N/A" << qint64(1000)
                                 << 66;
    // 100 % by time is held at 99, since the last time line does not prove that the file is
    // complete. The next row does the same for 130 of 120 seconds.
    QTest::addRow("the end is for the finished file") << "frame=  25 fps=0 q=-1.0 Lsize=3kB time=00:00:01.00"
                                                      << qint64(1000) << 99;
    QTest::addRow("past the duration") << "frame= 3100 fps=30 q=1 size=1kB time=00:02:10.00" << qint64(120000)
                                       << 99;
    // 0 and -1 differ: 0 is a progress line without a usable time or duration, -1 a line that is
    // not a progress report.
    QTest::addRow("no time yet") << "frame=    0 fps=0.0 q=0.0 size=       0kB time=N/A bitrate=N/A" << qint64(1000)
                                 << 0;
    QTest::addRow("negative time at the start") << "frame=    1 fps=0.0 q=0.0 size=0kB time=-00:00:00.04"
                                                << qint64(1000) << 0;
    QTest::addRow("unknown duration") << "frame= 12 fps=3 q=1 size=1kB time=00:00:01.00" << qint64(0) << 0;
    QTest::addRow("audio only") << "size=     128kB time=00:00:30.00 bitrate=  34.9kbits/s" << qint64(60000) << 50;
    // The line contains frame= and time=, but does not start like a progress line, so a search for
    // the words anywhere would be misled.
    QTest::addRow("banner") << "ffmpeg version 5.1 frame= 12 fps=3 time=00:00:01.00" << qint64(1000) << -1;
    QTest::addRow("stream information") << "  Stream #0:0: Video: h264, time=00:00:01.00" << qint64(1000) << -1;
}

void TestConvertArguments::progressPercent()
{
    QFETCH(QString, line);
    QFETCH(qint64, durationMs);
    QFETCH(int, expected);
    QCOMPARE(convertProgressPercent(line, durationMs), expected);
}

void TestConvertArguments::videoRateReachesTheFile()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("noise.mp4"));
    // Noise compresses badly, so the requested rate limits the encoder; a simple picture could
    // stay below both rates.
    QVERIFY(makeNoiseVideo(source, 2));
    QMap<int, double> measured;
    for (int rate : {600, 1500}) {
        ConvertOptions options;
        options.source = source;
        options.output = dir.filePath(QStringLiteral("out-%1.mp4").arg(rate));
        options.videoRate = QString::number(rate);
        QVERIFY(runConversion(buildConvertArguments(options)));
        // The accepted range is 300 to 960 for 600 and 750 to 2400 for 1500. The two overlap, so
        // 900 for both would pass inside the loop; the comparison after it catches that.
        measured[rate] = videoKbitRate(options.output);
        // A short clip lands near the rate, not on it.
        QVERIFY2(measured[rate] > rate * 0.5 && measured[rate] < rate * 1.6,
                 qPrintable(QStringLiteral("%1 kbit/s asked, %2 written").arg(rate).arg(measured[rate])));
    }
    QVERIFY(measured[1500] > measured[600] * 1.5);
}

void TestConvertArguments::jobNames_data()
{
    QTest::addColumn<QStringList>("used");
    QTest::addColumn<QString>("name");
    QTest::addRow("first of the second") << QStringList{"20260101115959"} << "20260101120000";
    // The first job of a second has no number and the next gets -2; the row below shows the count
    // going on when -2 is used as well.
    QTest::addRow("second in the same second") << QStringList{"20260101120000"} << "20260101120000-2";
    QTest::addRow("third") << QStringList{"20260101120000", "20260101120000-2"} << "20260101120000-3";
}

void TestConvertArguments::jobNames()
{
    QFETCH(QStringList, used);
    QFETCH(QString, name);
    QCOMPARE(uniqueJobName(QStringLiteral("20260101120000"), used), name);
}

void TestConvertArguments::partialOutput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("partial");
    QTest::addColumn<QString>("lastArgument");  // after withOutputPath(partial)
    // The extension stays last: ffmpeg picks the container by it.
    QTest::addRow("mp4") << QStringList{"-i", "a.avi", "/v/out.mp4"} << "/v/out.mp4" << "/v/out.partial-k.mp4"
                         << "/v/out.partial-k.mp4";
    // The mark goes in before the last dot, so a.b.mkv becomes a.b.partial-k.mkv and the inner dot
    // is left alone.
    QTest::addRow("dots in the name") << QStringList{"-i", "a", "/v/a.b.mkv"} << "/v/a.b.mkv" << "/v/a.b.partial-k.mkv"
                                      << "/v/a.b.partial-k.mkv";
    QTest::addRow("hidden file") << QStringList{"/v/.x.mp4"} << "/v/.x.mp4" << "/v/.x.partial-k.mp4"
                                 << "/v/.x.partial-k.mp4";
    QTest::addRow("no folder") << QStringList{"out.mp4"} << "out.mp4" << "out.partial-k.mp4" << "out.partial-k.mp4";
    // conversionOutputPath takes the "file:" prefix off, and withOutputPath puts it on again, as
    // the partial name starts with a dash too.
    QTest::addRow("dash name") << QStringList{"-i", "a", "file:-o.mp4"} << "-o.mp4" << "-o.partial-k.mp4"
                               << "file:-o.partial-k.mp4";
    // "-" means standard output: there is no file to name, so the test stops after checking for an
    // empty path.
    QTest::addRow("no file") << QStringList{"-f", "null", "-"} << "" << "" << "";
}

void TestConvertArguments::partialOutput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    QFETCH(QString, partial);
    QFETCH(QString, lastArgument);
    QCOMPARE(conversionOutputPath(arguments), output);
    if (output.isEmpty())
        return;
    QCOMPARE(partialOutputPath(output, QStringLiteral("k")), partial);
    const QStringList changed = withOutputPath(arguments, partial);
    // The output is the last argument; everything before it has to stay as it was.
    QCOMPARE(changed.mid(0, changed.size() - 1), arguments.mid(0, arguments.size() - 1));
    QCOMPARE(changed.last(), lastArgument);
}

void TestConvertArguments::failureReason_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("shown");  // in the user's words
    // Ordinary stream details that ffmpeg prints before an error. They contain colons just as
    // error lines do and must not be taken for a reason.
    const QStringList streams{"Output #0, mp4, to '/v/out.mp4':", "  Metadata:", "    encoder         : Lavf59.27.100",
                              "  Stream #0:0: Video: h264 (avc1 / 0x31637661), yuv420p, 160x120, q=2-31, 25 fps",
                              "      encoder         : Lavc59.37.100 libx264"};
    // The reason starts after the path, so its translation does not depend on the file name.
    QTest::addRow("missing folder") << (streams + QStringList{"/no/dir/out.mp4: No such file or directory"})
                                    << "No such file or directory" << "找不到文件或文件夹";
    QTest::addRow("not permitted") << (streams + QStringList{"/v/out.mp4: Operation not permitted"})
                                   << "Operation not permitted" << "不允许的操作";
    // Encoder statistics come after the error.
    QTest::addRow("disk full") << (streams
                                   + QStringList{"Error closing file /v/out.mp4: File too large",
                                                 "[libx264 @ 0x55745643a2c0] ref P L0: 78.8% 14.0%  5.4%  1.8%",
                                                 "[libx264 @ 0x55745643a2c0] kb/s:35.11"})
                               << "File too large" << "文件超出了允许的大小";
    QTest::addRow("libav error") << QStringList{"x.mp4: Invalid data found when processing input"}
                                 << "Invalid data found when processing input" << "文件数据无效，无法读取";
    QTest::addRow("no error text") << QStringList{"[Parsed_subtitles_0 @ 0x5607] Unable to open /s.srt",
                                                  "Error reinitializing filters!", "Conversion failed!"}
                                   << "Conversion failed!" << "转换失败";
    // A reason without a translation is shown as ffmpeg wrote it.
    QTest::addRow("unknown error text") << QStringList{"Error initializing output stream 0:0"}
                                        << "Error initializing output stream 0:0"
                                        << "Error initializing output stream 0:0";
    // mid(1) leaves out the "Output #0" line, so this list starts with an indented detail; none of
    // its lines may count as a reason.
    QTest::addRow("only stream details") << QStringList(streams.mid(1)) << "" << "";
    QTest::addRow("nothing") << QStringList() << "" << "";
}

void TestConvertArguments::failureReason()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, reason);
    QCOMPARE(ffmpegFailureReason(lines), reason);
    QTEST(ffmpegFailureText(lines), "shown");
}

// Starts a QCoreApplication, so no display is needed. The .moc include has to follow because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestConvertArguments)
#include "test_convertarguments.moc"
