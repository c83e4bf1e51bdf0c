/*
 * Checks how XmlOperate writes and reads project files, the project list and the preset list.
 * Projects are written and read back, the bytes written are compared with those of
 * QXmlStreamWriter, and hand-made files are compared with what QDomDocument reads from them. Other
 * tests pin down how odd values are replaced, what remains of the caller's data when a read fails,
 * and that a failed write leaves the old file in place. Most tests share one temporary folder; the
 * write failures use a folder of their own, since they compare its listing before and after.
 */
#include "appstate.h"
#include "sharedcolors.h"
#include "testbytes.h"
#include "testenv.h"
#include "xmloperate.h"

#include <QBuffer>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamWriter>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// True only if the file opened and took every byte, so writing empty content succeeds as well. The
// file is closed on return, before the reader under test opens it.
bool writeText(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The arguments are pasted in without escaping, so a test can pass markup, damaged XML or foreign
// nodes. The blanks around the media path are there on purpose: zoomIsUsable() expects them back.
QByteArray projectXml(const QByteArray &baseSetting, const QByteArray &lines,
                      const QByteArray &root = "Project")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + "><BaseSetting>" + baseSetting
           + "</BaseSetting><ReferenceFile><MultimediaFile> /m/a.mp4 </MultimediaFile>"
             "</ReferenceFile><SrtListData>"
           + lines + "</SrtListData></" + root + ">\n";
}

// Collects what a call writes to standard error.
class StderrCapture
{
public:
    // Replaces the descriptor, not just the stream, so that text written to stderr and text
    // written straight to descriptor 2 are both caught. Call finish() exactly once: it is what
    // puts the old descriptor back, and no destructor does so.
    StderrCapture()
    {
        // Text still buffered belongs to the time before the capture and must leave through the
        // old descriptor.
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        m_file = std::tmpfile();
        dup2(fileno(m_file), STDERR_FILENO);
    }
    QByteArray finish()
    {
        // Here the flush has to come before the descriptor is switched back, or the last buffered
        // text would go to the real standard error and be missing from the result.
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        // Descriptor 2 shared its file position with m_file, which therefore stands at the end of
        // the captured text.
        std::rewind(m_file);
        QByteArray text;
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0)
            text.append(buffer, int(n));
        std::fclose(m_file);
        return text;
    }

private:
    int m_saved = -1;
    FILE *m_file = nullptr;
};

// The numbers need at most six significant digits, so they come through the writer's six-digit
// format unchanged and can be compared exactly; 3723.25 uses all six. The zoom of 1.5 lies inside
// the range the reader accepts. The list of lines is left empty for the tests to fill.
_ProjectSetting sampleProject()
{
    _ProjectSetting setting;
    setting.CurrentPlayPos = 12.5;
    setting.TotalTime = 3723.25;
    setting.TimeScaleValue = 1.5;
    setting.PlaySpeed = 1;
    setting.Volume = 64;
    setting.MultimediaFile = QStringLiteral("/媒体/第一课 讲座.mp4");
    setting.WavFilePath = QStringLiteral("/tmp/Quvexa/第一课 讲座.mp4.wav");
    setting.ExportSrtFilePath = QStringLiteral("/媒体/第一课 讲座.srt");
    return setting;
}


// Every field but the zoom, and every line.
void compareProjects(const _ProjectSetting &read, const _ProjectSetting &expected)
{
    QCOMPARE(read.CurrentPlayPos, expected.CurrentPlayPos);
    QCOMPARE(read.TotalTime, expected.TotalTime);
    QCOMPARE(read.PlaySpeed, expected.PlaySpeed);
    QCOMPARE(read.Volume, expected.Volume);
    QCOMPARE(read.MultimediaFile, expected.MultimediaFile);
    QCOMPARE(read.WavFilePath, expected.WavFilePath);
    QCOMPARE(read.ExportSrtFilePath, expected.ExportSrtFilePath);
    // The sizes are compared first because a failed QCOMPARE returns from this function, which
    // keeps the loop from indexing past the shorter list. It returns from this function only; the
    // calling test goes on, though it is marked as failed.
    QCOMPARE(read.SrtListData.size(), expected.SrtListData.size());
    for (int i = 0; i < read.SrtListData.size(); ++i) {
        QCOMPARE(read.SrtListData[i].begintime, expected.SrtListData[i].begintime);
        QCOMPARE(read.SrtListData[i].endtime, expected.SrtListData[i].endtime);
        QCOMPARE(read.SrtListData[i].text, expected.SrtListData[i].text);
        QCOMPARE(read.SrtListData[i].tagcolor, expected.SrtListData[i].tagcolor);
    }
}

// The project as the document model reads it: each first child element of
// a name gives its text, and every child node of the list is a line.
bool readWithDocumentModel(const QString &path, _ProjectSetting &setting)
{
    QFile file(path);
    QDomDocument document;
    // The setting is not touched until the whole document has parsed, and false stands for a file
    // that cannot be opened or is not well formed.
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file, false))
        return false;
    const QDomElement root = document.documentElement();
    // A missing element gives a null node, whose text is empty, and an empty text converts to 0.
    // That is how absent fields come out as 0 or as an empty string without a special case.
    const auto text = [](const QDomNode &parent, const char *name) {
        return parent.firstChildElement(QLatin1String(name)).text();
    };
    // The name of the root is not looked at, and neither is the zoom read, which is why
    // compareProjects() leaves it out.
    const QDomElement base = root.firstChildElement(QStringLiteral("BaseSetting"));
    setting.CurrentPlayPos = text(base, "CurrentPlayPos").toDouble();
    setting.TotalTime = text(base, "TotalTime").toDouble();
    setting.PlaySpeed = text(base, "PlaySpeed").toDouble();
    setting.Volume = text(base, "Volume").toDouble();
    const QDomElement files = root.firstChildElement(QStringLiteral("ReferenceFile"));
    setting.MultimediaFile = text(files, "MultimediaFile");
    setting.WavFilePath = text(files, "WavFilePath");
    setting.ExportSrtFilePath = text(files, "ExportSrtFilePath");
    const QDomElement lines = root.firstChildElement(QStringLiteral("SrtListData"));
    // This walks nodes, not elements, so a comment or stray text between the lines would count as
    // a line. QDomDocument drops text nodes made only of blanks, so plain indentation adds none.
    for (QDomNode item = lines.firstChild(); !item.isNull(); item = item.nextSibling()) {
        // Fewer than three parts give grey. Parts that are not numbers convert to 0, so "a,b,c"
        // becomes black, and parts after the third are ignored.
        const QStringList color = text(item, "tagcolor").split(QLatin1Char(','));
        setting.SrtListData.append({text(item, "begintime").trimmed(), text(item, "endtime").trimmed(),
                                    text(item, "text"),
                                    color.size() < 3 ? g_colorTagGray
                                                     : QColor(color[0].toInt(), color[1].toInt(), color[2].toInt())});
    }
    return true;
}

// A project as QXmlStreamWriter writes it, indented by 4, blank-only texts in
// CDATA sections: the bytes project files have always had.
QByteArray streamWriterBytes(const _ProjectSetting &setting)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&buffer);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    xml.writeStartDocument();
    const auto text = [&xml](const char *name, const QString &value) {
        // A text of blanks alone would be dropped by the document model when written plainly;
        // inside a CDATA section it is kept. trimmed() also counts the full-width blank U+3000 as
        // a blank, so such a text takes the CDATA form too. An empty text needs no protection.
        if (value.isEmpty() || !value.trimmed().isEmpty() || value.contains(QLatin1String("]]>"))) {
            xml.writeTextElement(QLatin1String(name), value);
            return;
        }
        xml.writeStartElement(QLatin1String(name));
        xml.writeCDATA(value);
        xml.writeEndElement();
    };
    // Six significant digits, with an exponent for large values: 1234567 is written as
    // 1.23457e+06.
    const auto number = [](double value) { return QString::number(value, 'g', 6); };
    xml.writeStartElement(QStringLiteral("Project"));
    xml.writeStartElement(QStringLiteral("BaseSetting"));
    text("CurrentPlayPos", number(setting.CurrentPlayPos));
    text("TotalTime", number(setting.TotalTime));
    text("TimeScaleValue", number(setting.TimeScaleValue));
    text("PlaySpeed", number(setting.PlaySpeed));
    text("Volume", number(setting.Volume));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("ReferenceFile"));
    text("MultimediaFile", setting.MultimediaFile);
    text("WavFilePath", setting.WavFilePath);
    text("ExportSrtFilePath", setting.ExportSrtFilePath);
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("SrtListData"));
    for (const SubtitleLine &line : setting.SrtListData) {
        xml.writeStartElement(QStringLiteral("srtitem"));
        text("begintime", line.begintime);
        text("endtime", line.endtime);
        text("text", line.text);
        const QColor &c = line.tagcolor;
        text("tagcolor", QStringLiteral("%1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue()));
        xml.writeEndElement();
    }
    // This also closes SrtListData and Project, which are still open here, and ends the file with
    // a line break.
    xml.writeEndDocument();
    return bytes;
}

} // namespace

class TestXmlOperate final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase() once before the others, and calls the slot with the suffix _data
    // first to get the rows for the test of the same name. Renaming one of a pair means renaming
    // both.
    void initTestCase();
    void projectRoundTrip_data();
    void projectRoundTrip();
    void projectBytesAsBefore_data();
    void projectBytesAsBefore();
    void controlCharactersSave_data();
    void controlCharactersSave();
    void numbers_data();
    void numbers();
    void zoomIsUsable_data();
    void zoomIsUsable();
    void tagColors_data();
    void tagColors();
    void readAsDocumentModelDoes_data();
    void readAsDocumentModelDoes();
    void nodesBetweenLinesAreNoLines();
    void listRoundTrip();
    void unreadableListKeepsList_data();
    void unreadableListKeepsList();
    void damagedListGivesWholeEntries_data();
    void damagedListGivesWholeEntries();
    void presetTypes_data();
    void presetTypes();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();

private:
    // Tests that share this folder use different file names or rewrite their file for each row, so
    // none depends on what another left behind. The folder is deleted together with the object.
    QTemporaryDir m_dir;
};

void TestXmlOperate::initTestCase()
{
    initTestFolders();
    QVERIFY(m_dir.isValid());
    // listRoundTrip() and presetTypes() write to these two paths, so they have to lie under the
    // data root used for testing.
    QCOMPARE(projectListFilePath(), g_dataRootPath + QStringLiteral("/Quvexa/Prolist.xml"));
    QCOMPARE(presetListFilePath(), g_dataRootPath + QStringLiteral("/Quvexa/preset.xml"));
}

void TestXmlOperate::projectRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("media");
    const QString media = sampleProject().MultimediaFile;
    QTest::addRow("blue") << QStringLiteral("你好，世界") << g_colorTagBlue << media;
    QTest::addRow("green") << QStringLiteral("a < b & \"c\"") << g_colorTagGreen << media;
    QTest::addRow("grey") << QStringLiteral("Ünïcödé ✓") << g_colorTagGray << media;
    QTest::addRow("red") << QStringLiteral("第二行") << g_colorTagRed << media;
    QTest::addRow("yellow") << QString() << g_colorTagYellow << media;
    // The invalid colour is a signal to projectRoundTrip() to add no lines at all, whereas the row
    // before it has lines with an empty text.
    QTest::addRow("no lines") << QString() << QColor() << media;
    QTest::addRow("blanks at both ends") << QStringLiteral("  两端 有空格\t ") << g_colorTagBlue
                                         << QStringLiteral(" /媒体/ 讲座.mp4  ");
    QTest::addRow("blanks only") << QStringLiteral("   ") << g_colorTagBlue << media;
    // An XML parser turns a bare carriage return, alone or before a line feed, into a line feed.
    // The row passes only if the writer stores carriage returns in a form that survives this.
    QTest::addRow("line ends") << QStringLiteral("a\r\nb\rc\n") << g_colorTagBlue << media;
    QTest::addRow("beyond GBK") << QStringLiteral("😀 𪚥 ß ñ 한국어") << g_colorTagBlue << media;
}

void TestXmlOperate::projectRoundTrip()
{
    QFETCH(QString, text);
    QFETCH(QColor, color);
    QFETCH(QString, media);
    _ProjectSetting setting = sampleProject();
    setting.MultimediaFile = media;
    if (color.isValid()) {
        for (int i = 0; i < 2; ++i)
            setting.SrtListData.append({QStringLiteral("00:00:0%1,250").arg(i),
                                        QStringLiteral("01:02:03,04%1").arg(i), text, color});
    }
    // The tag makes a separate file for each row, and the name itself contains a blank and
    // characters outside ASCII, which the writer and reader have to handle.
    const QString path = m_dir.filePath(QStringLiteral("工程 %1.qvpro").arg(QTest::currentDataTag()));
    XmlOperate xml;
    QVERIFY(xml.WriteProjectSetting(path, setting));
    QVERIFY(readFileBytes(path).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    _ProjectSetting read;
    read.SrtListData.append(SubtitleLine());  // replaced, not appended to
    QVERIFY(xml.ReadProjectSetting(path, read));
    // Compared here on its own because compareProjects() skips the zoom.
    QCOMPARE(read.TimeScaleValue, setting.TimeScaleValue);
    compareProjects(read, setting);
}

// Project files keep the bytes they have always had.
void TestXmlOperate::projectBytesAsBefore_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addRow("no lines") << QStringList();
    // The last text already looks like an entity. Its ampersand has to be escaped again, or it
    // would be read back as a single "&".
    QTest::addRow("marks") << QStringList{QStringLiteral("a < b > c & \"d\" 'e'"), QStringLiteral("]]> x"),
                                          QStringLiteral("&amp;")};
    // These texts cover the forms of blanks: none, spaces, control blanks, full-width blanks, and
    // blanks around real characters. The second to fourth are written as CDATA, the first and last
    // as ordinary text.
    QTest::addRow("blanks") << QStringList{QString(), QStringLiteral("   "), QStringLiteral("\t\r\n"),
                                           QStringLiteral("\u3000\u3000"), QStringLiteral("  两端  ")};
    QTest::addRow("line ends") << QStringList{QStringLiteral("一\r\n二"), QStringLiteral("a\nb\rc\n")};
    QTest::addRow("beyond GBK") << QStringList{QStringLiteral("😀 𪚥 ß ñ 한국어"), QStringLiteral("\u00a0nbsp")};
}

void TestXmlOperate::projectBytesAsBefore()
{
    QFETCH(QStringList, texts);
    _ProjectSetting setting = sampleProject();
    // The empty path checks how an empty element is written; the next one has both markup
    // characters and blanks at its ends.
    setting.WavFilePath.clear();
    setting.ExportSrtFilePath = QStringLiteral("  <a&b>.srt ");
    const QColor colors[] = {g_colorTagBlue, g_colorTagGreen, g_colorTagGray, g_colorTagRed, g_colorTagYellow};
    // The blank before the end time has to appear in the file: the writer stores times as they
    // are, and the trimming happens on reading. The index modulo 5 gives each of the up to five
    // texts its own tag colour.
    for (int i = 0; i < texts.size(); ++i)
        setting.SrtListData.append({QStringLiteral("00:00:0%1,250").arg(i), QStringLiteral(" 01:02:03,040"),
                                    texts.at(i), colors[i % 5]});
    const QString path = m_dir.filePath(QStringLiteral("bytes.qvpro"));
    QVERIFY(XmlOperate().WriteProjectSetting(path, setting));
    QCOMPARE(readFileBytes(path), streamWriterBytes(setting));
}

// Text pasted from other documents may hold characters XML 1.0 cannot carry:
// the project still saves and reads back with them replaced or dropped.
void TestXmlOperate::controlCharactersSave_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("readBack");
    QTest::addRow("form feed") << QStringLiteral("第一页\f第二页") << QStringLiteral("第一页 第二页");
    // Each control character becomes one blank, so the length stays the same. The literal is split
    // after \x01 because a following b would be read as another hex digit of the escape.
    QTest::addRow("control characters") << QStringLiteral("a\x01" "b\x0b" "c\x1f") << QStringLiteral("a b c ");
    QTest::addRow("tab and line feed kept") << QStringLiteral("a\tb\nc") << QStringLiteral("a\tb\nc");
    // The characters are added as QChar values, since they are not valid characters to put in a
    // literal. Unlike control characters they vanish without leaving a blank.
    QTest::addRow("non-characters dropped") << QString(QStringLiteral("x") + QChar(0xFFFE) + QChar(0xFFFF) + "y")
                                           << QStringLiteral("xy");
    QTest::addRow("lone surrogate dropped") << QString(QStringLiteral("x") + QChar(0xD800) + "y") << QStringLiteral("xy");
    QTest::addRow("pair kept") << QStringLiteral("x😀y") << QStringLiteral("x😀y");
}

void TestXmlOperate::controlCharactersSave()
{
    QFETCH(QString, text);
    QFETCH(QString, readBack);
    _ProjectSetting setting = sampleProject();
    // The cleaning applies to the paths in the file as well as to the subtitle texts: the control
    // character here is read back as a blank.
    setting.MultimediaFile = QStringLiteral("/media/a\x02" "b.mp4");
    setting.SrtListData.append({QStringLiteral("00:00:01,000"), QStringLiteral("00:00:02,000"), text, g_colorTagBlue});
    const QString path = m_dir.filePath(QStringLiteral("control.qvpro"));
    XmlOperate xml;
    QVERIFY(xml.WriteProjectSetting(path, setting));
    _ProjectSetting read;
    QVERIFY(xml.ReadProjectSetting(path, read));
    QCOMPARE(read.MultimediaFile, QStringLiteral("/media/a b.mp4"));
    QCOMPARE(read.SrtListData.size(), 1);
    QCOMPARE(read.SrtListData[0].text, readBack);
}

// Each row pairs a value with its text at six significant digits. The file therefore loses
// precision: 3723.456 is read back as 3723.46.
void TestXmlOperate::numbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::addRow("many digits") << 12.3456789 << "12.3457";
    QTest::addRow("whole") << 1.0 << "1";
    QTest::addRow("half") << 0.5 << "0.5";
    QTest::addRow("hours") << 3723.456 << "3723.46";
    QTest::addRow("large") << 1234567.0 << "1.23457e+06";
}

void TestXmlOperate::numbers()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    _ProjectSetting setting;
    setting.CurrentPlayPos = value;
    const QString path = m_dir.filePath(QStringLiteral("numbers.qvpro"));
    XmlOperate xml;
    QVERIFY(xml.WriteProjectSetting(path, setting));
    QVERIFY(QString::fromUtf8(readFileBytes(path))
                .contains(QStringLiteral("<CurrentPlayPos>%1</CurrentPlayPos>").arg(text)));
    _ProjectSetting read;
    QVERIFY(xml.ReadProjectSetting(path, read));
    // The expected value is made from the text, not from the original number, because the rounded
    // text is all the file contains.
    QCOMPARE(read.CurrentPlayPos, text.toDouble());
}

// A zoom that is missing, not a number, infinite, zero or negative becomes 1, while a positive one
// outside the range is moved to the nearer limit: 0.1 gives 0.25 and 40 gives 2.5.
void TestXmlOperate::zoomIsUsable_data()
{
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<double>("zoom");
    QTest::addRow("missing") << QByteArray() << 1.0;
    QTest::addRow("empty") << QByteArray("<TimeScaleValue/>") << 1.0;
    QTest::addRow("zero") << QByteArray("<TimeScaleValue>0</TimeScaleValue>") << 1.0;
    QTest::addRow("negative") << QByteArray("<TimeScaleValue>-2</TimeScaleValue>") << 1.0;
    QTest::addRow("not a number") << QByteArray("<TimeScaleValue>abc</TimeScaleValue>") << 1.0;
    // QString converts "nan" and "inf" to the real floating-point values without an error. NaN is
    // neither below nor above a limit, so a range check alone lets it pass, and infinity must give
    // 1 rather than the upper limit.
    QTest::addRow("nan") << QByteArray("<TimeScaleValue>nan</TimeScaleValue>") << 1.0;
    QTest::addRow("inf") << QByteArray("<TimeScaleValue>inf</TimeScaleValue>") << 1.0;
    QTest::addRow("too small") << QByteArray("<TimeScaleValue>0.1</TimeScaleValue>") << 0.25;
    QTest::addRow("too large") << QByteArray("<TimeScaleValue>40</TimeScaleValue>") << 2.5;
    QTest::addRow("in range") << QByteArray("<TimeScaleValue>1.35</TimeScaleValue>") << 1.35;
}

void TestXmlOperate::zoomIsUsable()
{
    QFETCH(QByteArray, element);
    QFETCH(double, zoom);
    const QString path = m_dir.filePath(QStringLiteral("zoom.qvpro"));
    QVERIFY(writeText(path, projectXml("<TotalTime>7</TotalTime>" + element, QByteArray())));
    _ProjectSetting read;
    QVERIFY(XmlOperate().ReadProjectSetting(path, read));
    QCOMPARE(read.TimeScaleValue, zoom);
    // The neighbouring field shows that a bad zoom does not spoil the rest of the file, and the
    // position, which this file lacks, is read as 0.
    QCOMPARE(read.TotalTime, 7.0);
    QCOMPARE(read.CurrentPlayPos, 0.0);
    QCOMPARE(read.MultimediaFile, QStringLiteral(" /m/a.mp4 "));  // blanks are the path's own
}

void TestXmlOperate::tagColors_data()
{
    QTest::addColumn<QByteArray>("root");
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<QColor>("color");
    QTest::addRow("red") << QByteArray("Project") << QByteArray("212,49,49") << g_colorTagRed;
    QTest::addRow("empty") << QByteArray("Project") << QByteArray() << g_colorTagGray;
    QTest::addRow("two parts") << QByteArray("Project") << QByteArray("1,2") << g_colorTagGray;
    QTest::addRow("not numbers") << QByteArray("Project") << QByteArray("a,b,c") << QColor(0, 0, 0);
    // A project is accepted under another root name. The project list and the preset list are
    // stricter, as the foreign root in unreadableListKeepsList() shows.
    QTest::addRow("other root") << QByteArray("Projekt") << QByteArray("0,158,17") << g_colorTagGreen;
}

void TestXmlOperate::tagColors()
{
    QFETCH(QByteArray, root);
    QFETCH(QByteArray, tag);
    QFETCH(QColor, color);
    const QString path = m_dir.filePath(QStringLiteral("color.qvpro"));
    const QByteArray item = "<srtitem><begintime> 00:00:01,000 </begintime><endtime>00:00:02,000</endtime>"
                            "<text>行</text><tagcolor>" + tag + "</tagcolor></srtitem>";
    QVERIFY(writeText(path, projectXml(QByteArray(), item, root)));
    _ProjectSetting read;
    QVERIFY(XmlOperate().ReadProjectSetting(path, read));
    QCOMPARE(read.SrtListData.size(), 1);
    // The blanks around the time in the file are gone here: times are trimmed on reading, while
    // texts and paths keep their blanks.
    QCOMPARE(read.SrtListData[0].begintime, QStringLiteral("00:00:01,000"));
    QCOMPARE(read.SrtListData[0].text, QStringLiteral("行"));
    QCOMPARE(read.SrtListData[0].tagcolor, color);
}

// Project files written by hand or by other versions are read as before:
// the same fields, texts and lines as the document model gives, and the
// same refusal of a file that is not well formed.
void TestXmlOperate::readAsDocumentModelDoes_data()
{
    QTest::addColumn<QByteArray>("xml");
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const auto line = [](const QByteArray &text) {
        return "<srtitem><begintime>00:00:01,000</begintime><endtime>00:00:02,000</endtime><text>" + text
               + "</text><tagcolor>42,120,228</tagcolor></srtitem>";
    };
    const auto project = [&](const QByteArray &lines) { return projectXml("<Volume>3</Volume>", lines); };
    QTest::addRow("entities and blanks") << project(line("  a &amp; b  ") + line("&amp;  ") + line("  &lt;"));
    // Plain text made of blanks reads as empty, because the document model drops such nodes. The
    // next row puts the same blanks into a CDATA section, where they count.
    QTest::addRow("blanks only") << project(line("   ") + line("\t\n") + line(""));
    QTest::addRow("blanks in CDATA") << project(line("<![CDATA[   ]]>") + line("  <![CDATA[x]]>  "));
    // The text of an element includes that of the elements nested in it, so the first line reads
    // "abc d".
    QTest::addRow("elements in text") << project(line("a<b>c</b> d") + line("a <b> </b> d") + line("<b>x</b>"));
    QTest::addRow("comment in text") << project(line("a<!--c--> b") + line("  <!--c-->  "));
    QTest::addRow("character references") << project(line("&#32;&#32;") + line("a&#10;") + line("&#x4e2d;"));
    QTest::addRow("line ends")
        << head + "<Project>\r\n<SrtListData>\r\n" + line("a\r\nb\rc") + "\r\n<srtitem\r\n>"
                  "<text>\r\n</text><text a=\"\r\">d</text></srtitem>\r\n</SrtListData>\r\n</Project>\r\n";
    // Only the first element of each name counts: the volume is 1, the total time is 0 because the
    // first BaseSetting has none, and "one" is the only line. ReferenceFile is still found
    // although it comes after the lists.
    QTest::addRow("first of each name")
        << head + "<Project><BaseSetting><Volume>1</Volume><Volume>2</Volume></BaseSetting>"
                  "<BaseSetting><TotalTime>9</TotalTime></BaseSetting><SrtListData>" + line("one") +
               "</SrtListData><SrtListData>" + line("two") +
               "</SrtListData><ReferenceFile><WavFilePath>w</WavFilePath></ReferenceFile></Project>";
    // The element in the list counts as a line whatever its name. It reads "t", the first of the
    // two texts; the begintime inside x is not a direct child, so the time stays empty, and the
    // missing colour gives grey.
    QTest::addRow("other names")
        << project("<line><text>t</text><text>u</text><x><begintime>9</begintime></x></line>" + line("z"));
    // An empty srtitem is still a line, with empty times and text and the grey tag.
    QTest::addRow("missing parts") << head + "<Project><SrtListData><srtitem/>" + line("q") + "</SrtListData></Project>";
    QTest::addRow("our own layout")
        << head + "<Project>\n    <BaseSetting>\n        <TotalTime>12.5</TotalTime>\n    </BaseSetting>\n"
                  "    <SrtListData>\n        " + line("  自动 排版  ") + "\n    </SrtListData>\n</Project>\n";
    QTest::addRow("byte order mark") << "\xef\xbb\xbf" + project(line("bom"));
    QTest::addRow("GB18030") << "<?xml version=\"1.0\" encoding=\"GB18030\"?><Project><SrtListData>"
                                + line("\xd6\xd0\xce\xc4") + "</SrtListData></Project>";
    // This row and those after it are not well-formed XML. The rows hold no expected result, since
    // the verdict comes from the document model when the test runs.
    QTest::addRow("empty file") << QByteArray();
    QTest::addRow("cut short") << project(line("a")).left(150);
    QTest::addRow("tag left open") << project(line("<b>a"));
    QTest::addRow("two roots") << project(line("a")) + "<Project/>";
    QTest::addRow("not XML") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nline\n");
}

void TestXmlOperate::readAsDocumentModelDoes()
{
    QFETCH(QByteArray, xml);
    const QString path = m_dir.filePath(QStringLiteral("model.qvpro"));
    QVERIFY(writeText(path, xml));
    _ProjectSetting expected;
    const bool readable = readWithDocumentModel(path, expected);
    // The setting starts out filled, with one line of its own. After a successful read none of
    // that may be left, and after a refused one all of it has to be.
    _ProjectSetting read = sampleProject();
    read.SrtListData.append({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("kept"), g_colorTagRed});
    const _ProjectSetting before = read;
    QCOMPARE(XmlOperate().ReadProjectSetting(path, read), readable);
    if (!readable) {
        // A file that cannot be read leaves the setting as it was.
        QCOMPARE(read.MultimediaFile, before.MultimediaFile);
        QCOMPARE(read.SrtListData.size(), 1);
        QCOMPARE(read.SrtListData[0].text, QStringLiteral("kept"));
        return;
    }
    compareProjects(read, expected);
}

// Where a file written by hand was read wrongly before: a comment or stray
// text in the list was an empty line, and a text of full-width blanks was
// emptied.
void TestXmlOperate::nodesBetweenLinesAreNoLines()
{
    const QString path = m_dir.filePath(QStringLiteral("nodes.qvpro"));
    const auto item = [](const QByteArray &text) {
        return "<srtitem><begintime>00:00:01,000</begintime><endtime>00:00:02,000</endtime><text>" + text
               + "</text></srtitem>";
    };
    // The list has five child nodes: a comment, a line, stray text, a processing instruction and
    // another line. The document model's walk would make five lines of them, which is why this
    // file is checked here and not against that model.
    QVERIFY(writeText(path, projectXml(QByteArray(), "<!-- saved by hand -->" + item("行") + "stray<?pi x?>"
                                                         + item("\xe3\x80\x80\xe3\x80\x80"))));
    _ProjectSetting read;
    QVERIFY(XmlOperate().ReadProjectSetting(path, read));
    QCOMPARE(read.SrtListData.size(), 2);
    QCOMPARE(read.SrtListData[0].text, QStringLiteral("行"));
    QCOMPARE(read.SrtListData[1].text, QStringLiteral("\u3000\u3000"));
}

void TestXmlOperate::listRoundTrip()
{
    const QVector<ProjectItem> list{
        {QStringLiteral("第一课"), true, QStringLiteral("/媒体/第一课.mp4.qvpro")},
        {QStringLiteral("b & c"), false, QStringLiteral("/x/b.qvpro")},
    };
    const QString path = projectListFilePath();
    XmlOperate xml;
    QVERIFY(xml.WriteProjectList(path, list));
    const QByteArray bytes = readFileBytes(path);
    QVERIFY(bytes.contains("<state>1</state>") && bytes.contains("<state>0</state>"));
    // The list starts with one entry, so a size of 2 after reading shows that the entries were
    // replaced and not appended.
    QVector<ProjectItem> read{ProjectItem()};
    QVERIFY(xml.ReadProjectList(path, read));
    QCOMPARE(read.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(read[i].name, list[i].name);
        QCOMPARE(read[i].state, list[i].state);
        QCOMPARE(read[i].path, list[i].path);
    }

    // An empty list root empties the list.
    QVERIFY(writeText(path, "<?xml version=\"1.0\"?><ProList/>"));
    // An empty list is a valid result: the read succeeds and clears the entries, unlike an
    // unreadable file, which leaves them alone.
    QVERIFY(xml.ReadProjectList(path, read));
    QVERIFY(read.isEmpty());
}

void TestXmlOperate::unreadableListKeepsList_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTest::addRow("missing") << QByteArray() << false;
    QTest::addRow("empty file") << QByteArray() << true;
    QTest::addRow("malformed") << QByteArray("<ProList><projectitem><name>x</projectitem>") << true;
    // Well-formed XML, but a preset list where a project list is expected. The root name has to be
    // checked, or the file would pass as an empty project list and wipe the caller's entries.
    QTest::addRow("foreign root")
        << QByteArray("<PresetList><presetitem><preset_name>p</preset_name></presetitem></PresetList>")
        << true;
}

void TestXmlOperate::unreadableListKeepsList()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    const QString path = m_dir.filePath(QStringLiteral("list.xml"));
    // The rows share one path, so the file of an earlier row has to go before the missing-file
    // case means anything.
    QFile::remove(path);
    if (exists)
        QVERIFY(writeText(path, content));
    XmlOperate xml;
    const ProjectItem kept{QStringLiteral("保留"), true, QStringLiteral("/k.qvpro")};
    QVector<ProjectItem> projects{kept};
    QVERIFY(!xml.ReadProjectList(path, projects));
    QCOMPARE(projects.size(), 1);
    QCOMPARE(projects[0].name, kept.name);

    QVector<PresetValue> presets(1);
    // The row's own content would be a valid preset list, so it is swapped for a project list to
    // be foreign to this reader too.
    if (QByteArray(QTest::currentDataTag()) == "foreign root")
        QVERIFY(writeText(path, "<ProList><projectitem><name>x</name></projectitem></ProList>"));
    QVERIFY(!xml.ReadPresetList(path, presets));
    QCOMPARE(presets.size(), 1);

    _ProjectSetting setting = sampleProject();
    // The project reader accepts any root name, so the foreign file is no failure for it and is
    // left out here.
    if (QByteArray(QTest::currentDataTag()) != "foreign root") {
        QVERIFY(!xml.ReadProjectSetting(path, setting));
        QCOMPARE(setting.MultimediaFile, sampleProject().MultimediaFile);
    }
}

void TestXmlOperate::presetTypes_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<bool>("read");
    // Type 0, with or without blanks around it, marks a built-in preset, which the reader passes
    // over. Any other value, even an empty one, counts as a user preset.
    QTest::addRow("built-in") << QByteArray("0") << false;
    QTest::addRow("built-in spaced") << QByteArray(" 0 ") << false;
    QTest::addRow("user") << QByteArray("1") << true;
    QTest::addRow("other") << QByteArray("2") << true;
    QTest::addRow("empty") << QByteArray() << true;
}

void TestXmlOperate::presetTypes()
{
    QFETCH(QByteArray, type);
    QFETCH(bool, read);
    const QString path = presetListFilePath();
    QVERIFY(writeText(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PresetList><presetitem>"
                            "<preset_name> 我的预设 </preset_name><preset_type>" + type + "</preset_type>"
                            "<video_width>1280</video_width><video_height>720</video_height>"
                            "<video_rate>8000</video_rate><frame_rate>29.97</frame_rate>"
                            "<video_set>Main</video_set><video_level>3.1</video_level>"
                            "<audio_rate>128</audio_rate><audio_samplerate>44100</audio_samplerate>"
                            "<audio_channel></audio_channel></presetitem></PresetList>\n"));
    PresetValue builtIn;
    builtIn.setPresetName(QStringLiteral("built-in"));
    builtIn.setPresetType(0);
    // Presets read from the file are added after those already in the vector, whereas
    // ReadProjectList() replaces its vector. A skipped preset leaves just the built-in one.
    QVector<PresetValue> presets{builtIn};
    XmlOperate xml;
    QVERIFY(xml.ReadPresetList(path, presets));
    QCOMPARE(presets.size(), read ? 2 : 1);
    QCOMPARE(presets[0].presetName(), QStringLiteral("built-in"));
    if (!read)
        return;
    const PresetValue &user = presets[1];
    QCOMPARE(user.presetName(), QStringLiteral("我的预设"));
    // The type becomes 1 for each row that is read, including those with 2 or nothing in the file.
    QCOMPARE(user.presetType(), 1);
    QCOMPARE(user.videoWidth(), QStringLiteral("1280"));
    QCOMPARE(user.videoRate(), QStringLiteral("8000"));
    QCOMPARE(user.frameRate(), QStringLiteral("29.97"));
    QCOMPARE(user.videoSet(), QStringLiteral("Main"));
    QCOMPARE(user.audioSampleRate(), QStringLiteral("44100"));
    QCOMPARE(user.audioChannel(), QString());

    // Written back, only the user preset remains and reads back equal.
    const QString copy = m_dir.filePath(QStringLiteral("preset-copy.xml"));
    QVERIFY(xml.WritePresetList(copy, presets));
    QVector<PresetValue> again;
    QVERIFY(xml.ReadPresetList(copy, again));
    QCOMPARE(again.size(), 1);
    QCOMPARE(again[0].presetName(), user.presetName());
    QCOMPARE(again[0].videoLevel(), QStringLiteral("3.1"));
    QCOMPARE(again[0].audioRate(), QStringLiteral("128"));
}

void TestXmlOperate::failedWriteKeepsOldFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::addRow("destination is a folder") << "folder";
    QTest::addRow("parent is a file") << "parent file";
    QTest::addRow("missing folder") << "missing";
    // The texts of this row and the two after it end in "size limit", which the test uses to
    // decide whether to lower the process's file size limit.
    QTest::addRow("fails half-way") << "size limit";
    QTest::addRow("fails after a first piece") << "later size limit";
    QTest::addRow("small file fails") << "small size limit";
}

void TestXmlOperate::failedWriteKeepsOldFile()
{
    QFETCH(QString, how);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("old.qvpro"));
    const QByteArray oldContent = "<Project>old</Project>\n";
    QVERIFY(writeText(path, oldContent));
    if (how == QLatin1String("folder")) {
        path = dir.filePath(QStringLiteral("folder.qvpro"));
        // A folder with something in it cannot be replaced by a file, so the write has to fail
        // whatever way the writer puts the new file in place.
        QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
    } else if (how == QLatin1String("parent file")) {
        path = dir.filePath(QStringLiteral("old.qvpro/child.qvpro"));
    } else if (how == QLatin1String("missing")) {
        // The listing compared at the end also shows that the writer does not create the missing
        // folder.
        path = dir.filePath(QStringLiteral("nowhere/new.qvpro"));
    }

    _ProjectSetting setting = sampleProject();
    // Each line takes more than 200 bytes, so 2000 of them go well past the largest limit of 300
    // KB. With a single line the file is larger than 256 bytes but far smaller than 4096.
    const int lines = how == QLatin1String("small size limit") ? 1 : 2000;
    for (int i = 0; i < lines; ++i)
        setting.SrtListData.append({QStringLiteral("00:00:01,000"), QStringLiteral("00:00:02,000"),
                                    QStringLiteral("一行很长的字幕文本 %1").arg(i), g_colorTagBlue});
    const QStringList before = QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);

    rlimit oldLimit{};
    const bool limited = how.endsWith(QLatin1String("size limit"));
    if (limited) {
        // Going over the limit raises this signal, which by default ends the process. Ignored, it
        // lets the write call fail with an error that the writer can report.
        std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
        // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise
        // the soft one again afterwards.
        rlimit small = oldLimit;
        // The later limit lies past the first 256 KB the writer hands over.
        small.rlim_cur = how == QLatin1String("size limit")         ? 4096
                         : how == QLatin1String("small size limit") ? 256
                                                                    : 300 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    // No checking macro may stand between here and finish(): a failed one would return from the
    // test with standard error still redirected. The capture's own file is under the lowered limit
    // too, so the message has to fit into 256 bytes in the smallest case.
    StderrCapture capture;
    const bool written = XmlOperate().WriteProjectSetting(path, setting);
    const QByteArray message = capture.finish();
    if (limited)
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &oldLimit), 0);

    QVERIFY(!written);
    // The message names the path that was asked for, not that of any temporary file used on the
    // way.
    QVERIFY2(message.startsWith("Error: Cannot write file " + path.toUtf8() + ": "), message.constData());
    QCOMPARE(readFileBytes(dir.filePath(QStringLiteral("old.qvpro"))), oldContent);
    // Equal listings mean that no half-written file was left next to the old one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), before);
    if (how == QLatin1String("folder"))
        QVERIFY(QFileInfo(path + QStringLiteral("/inside")).isDir());
}

// A list cut short or damaged gives every entry read whole before the damage.
void TestXmlOperate::damagedListGivesWholeEntries_data()
{
    QTest::addColumn<int>("cutBefore");  // index of the text the file is cut before; -1: whole
    QTest::addColumn<QByteArray>("damage");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<int>("entries");
    QTest::addRow("whole") << -1 << QByteArray() << true << 3;
    QTest::addRow("cut inside the third entry") << 2 << QByteArray("<projectitem><name>c") << false << 2;
    QTest::addRow("cut after the second entry") << 2 << QByteArray() << false << 2;
    // Index 3 is one past the last entry, so the cut falls before the closing tag of the root: all
    // three entries are read, yet the text is not whole.
    QTest::addRow("cut before the end tag") << 3 << QByteArray() << false << 3;
    // No entry is complete, so the result is empty; the stale entry put in beforehand must be gone
    // as well.
    QTest::addRow("cut inside the first entry") << 0 << QByteArray("<projectitem><na") << false << 0;
    QTest::addRow("garbage after the first entry") << 1 << QByteArray("\x01<<&garbage") << false << 1;
    QTest::addRow("zeros in place of the second entry") << 1 << QByteArray(300, '\0') << false << 1;
}

void TestXmlOperate::damagedListGivesWholeEntries()
{
    QFETCH(int, cutBefore);
    QFETCH(QByteArray, damage);
    QFETCH(bool, whole);
    QFETCH(int, entries);
    const QString path = m_dir.filePath(QStringLiteral("cut.xml"));
    const QVector<ProjectItem> list{{QStringLiteral("甲"), true, QStringLiteral("/p/a.qvpro")},
                                    {QStringLiteral("乙"), false, QStringLiteral("/p/b.qvpro")},
                                    {QStringLiteral("丙"), true, QStringLiteral("/p/c.qvpro")}};
    QVERIFY(XmlOperate().WriteProjectList(path, list));
    QByteArray text = readFileBytes(path);
    if (cutBefore >= 0) {
        int at = text.indexOf("<projectitem>");
        // The loop moves on by one entry per pass: with 2 it goes from the first entry to the
        // third. The check on at stops it once no entry is found, since -1 + 1 would start the
        // search again from the beginning.
        for (int i = 0; i < cutBefore && at >= 0; ++i)
            at = text.indexOf("<projectitem>", at + 1);
        if (at < 0)
            at = text.indexOf("</ProList>");
        text = text.left(at) + damage;
    }
    // Unlike ReadProjectList() on an unreadable file, readProjectListText() replaces the vector
    // even when it returns false, so a caller can use the entries saved from a damaged list.
    QVector<ProjectItem> read{{QStringLiteral("stale"), false, QString()}};
    QCOMPARE(readProjectListText(text, read), whole);
    QCOMPARE(read.size(), entries);
    // The entries saved must be the first ones of the original list, in the same order and with
    // all their fields.
    for (int i = 0; i < entries; ++i) {
        QCOMPARE(read.at(i).name, list.at(i).name);
        QCOMPARE(read.at(i).state, list.at(i).state);
        QCOMPARE(read.at(i).path, list.at(i).path);
    }
}

// None of these tests needs a window system, so the main() made here starts without a GUI
// application.
QTEST_GUILESS_MAIN(TestXmlOperate)
#include "test_xmloperate.moc"
