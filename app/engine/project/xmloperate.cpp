#include "xmloperate.h"

#include "appstate.h"
#include "safefilewrite.h"
#include "sharedcolors.h"

#include <QBuffer>
#include <QDomDocument>
#include <QFile>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

const double kMinZoom = 0.25;
const double kMaxZoom = 2.5;

QString dataFilePath(const QString &name)
{
    if (g_dataRootPath.isEmpty())
        return QString();
    return QStringLiteral("%1/%2/%3").arg(g_dataRootPath, QStringLiteral("Quvexa"), name);
}

bool parseFile(const QString &path, QDomDocument &document)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return document.setContent(&file, false);
}

QString trimmedChildText(const QDomNode &parent, const QString &name)
{
    return parent.firstChildElement(name).text().trimmed();
}

// Where the markup that starts at p ends (past its last character), or
// nullptr when the file ends first.
const char *endOfMarkup(const char *p, const char *end)
{
    const auto past = [end](const char *from, const char *closing) -> const char * {
        const size_t length = std::strlen(closing);
        for (const char *q = from; q + length <= end; ++q) {
            if (std::memcmp(q, closing, length) == 0)
                return q + length;
        }
        return nullptr;
    };
    const auto startsWith = [p, end](const char *text) {
        const size_t length = std::strlen(text);
        return size_t(end - p) >= length && std::memcmp(p, text, length) == 0;
    };
    if (startsWith("<!--"))
        return past(p + 4, "-->");
    if (startsWith("<![CDATA["))
        return past(p + 9, "]]>");
    if (startsWith("<?"))
        return past(p + 2, "?>");
    // A tag or a declaration: quoted values and a declaration's inner part
    // may hold a '>'.
    char quote = 0;
    int brackets = 0;
    for (const char *q = p + 1; q < end; ++q) {
        if (quote) {
            quote = *q == quote ? 0 : quote;
        } else if (*q == '"' || *q == '\'') {
            quote = *q;
        } else if (*q == '[') {
            ++brackets;
        } else if (*q == ']') {
            --brackets;
        } else if (*q == '>' && brackets <= 0) {
            return q + 1;
        }
    }
    return nullptr;
}

// Projects have always been read keeping a carriage return in a text as it
// was written; an XML reader makes a line feed of it. The carriage returns
// in the character data of elements become references, which it keeps.
// Files in UTF-16 or UTF-32 (with zero bytes) are left alone.
QByteArray keepCarriageReturns(const QByteArray &xml)
{
    if (!xml.contains('\r') || xml.contains('\0'))
        return xml;
    QByteArray out;
    out.reserve(xml.size() + 4 * int(xml.count('\r')));
    int depth = 0;
    const char *p = xml.constData();
    const char *const end = p + xml.size();
    while (p < end) {
        const char *stop = p;
        while (stop < end && *stop != '<' && *stop != '\r')
            ++stop;
        out.append(p, int(stop - p));
        p = stop;
        if (p == end)
            break;
        if (*p == '\r') {
            out += depth > 0 ? "&#13;" : "\r";
            ++p;
            continue;
        }
        const char *next = endOfMarkup(p, end);
        if (!next)
            break;  // the reader reports what is wrong with the rest
        if (p + 1 < next && p[1] == '/')
            --depth;
        else if (p + 1 < next && p[1] != '!' && p[1] != '?' && next[-2] != '/')
            ++depth;
        out.append(p, int(next - p));
        p = next;
    }
    out.append(p, int(end - p));
    return out;
}

// Blanks as XML counts them.
bool isXmlBlank(const QString &text)
{
    for (const QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            return false;
    }
    return true;
}

// The text of the element the reader is at, which is read to its end: the
// character data of everything in it, where a piece between two marks that
// is only blanks counts for nothing unless it is a CDATA section. The
// project format has always been read that way.
QString readElementText(QXmlStreamReader &xml)
{
    QString text;
    QString piece;
    const auto endPiece = [&] {
        if (!isXmlBlank(piece))
            text += piece;
        piece.clear();
    };
    for (int depth = 1; depth > 0 && !xml.atEnd();) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            endPiece();
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            endPiece();
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (xml.isCDATA()) {
                endPiece();
                text += xml.text();
            } else {
                piece += xml.text();
            }
            break;
        default:
            endPiece();
            break;
        }
    }
    return text;
}

// Reads the element the reader is at to its end. The text of the first
// child element of each name in names goes to the same place in texts.
template <int N>
void readChildTexts(QXmlStreamReader &xml, const QLatin1String (&names)[N], QString (&texts)[N])
{
    bool seen[N] = {};
    while (xml.readNextStartElement()) {
        int found = 0;
        while (found < N && (seen[found] || xml.name() != names[found]))
            ++found;
        if (found == N) {
            xml.skipCurrentElement();
            continue;
        }
        seen[found] = true;
        texts[found] = readElementText(xml);
    }
}

// The waveform divides by the zoom: an unusable value becomes 1.0, one
// out of range is clamped into it.
double usableZoom(const QString &text)
{
    bool ok = false;
    const double zoom = text.toDouble(&ok);
    if (!ok || !std::isfinite(zoom) || zoom <= 0)
        return 1.0;
    return qBound(kMinZoom, zoom, kMaxZoom);
}

QColor tagColor(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() < 3)
        return g_colorTagGray;
    return QColor(parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2).toInt());
}

const QLatin1String kBaseNames[] = {QLatin1String("CurrentPlayPos"), QLatin1String("TotalTime"),
                                    QLatin1String("TimeScaleValue"), QLatin1String("PlaySpeed"),
                                    QLatin1String("Volume")};
const QLatin1String kFileNames[] = {QLatin1String("MultimediaFile"), QLatin1String("WavFilePath"),
                                    QLatin1String("ExportSrtFilePath")};
const QLatin1String kLineNames[] = {QLatin1String("begintime"), QLatin1String("endtime"), QLatin1String("text"),
                                    QLatin1String("tagcolor")};

struct ProjectTexts
{
    QString base[5];
    QString files[3];
};

// Every element in the list is a line, whatever its name.
void readLines(QXmlStreamReader &xml, QVector<SubtitleLine> &lines)
{
    while (xml.readNextStartElement()) {
        QString texts[4];
        readChildTexts(xml, kLineNames, texts);
        SubtitleLine line;
        line.begintime = texts[0].trimmed();
        line.endtime = texts[1].trimmed();
        line.text = texts[2];
        line.tagcolor = tagColor(texts[3]);
        lines.append(line);
    }
}

void reportWriteError(const QString &path, const QString &reason)
{
    const QByteArray line = QStringLiteral("Error: Cannot write file %1: %2\n").arg(path, reason).toUtf8();
    std::fputs(line.constData(), stderr);
    std::fflush(stderr);
}

// The document is built in memory and replaces the target only once it is
// completely on the disk, so a failure keeps the old file.
bool writeXmlFile(const QString &path, const std::function<void(QXmlStreamWriter &)> &writeBody)
{
    QByteArray document;
    QBuffer buffer(&document);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&buffer);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    xml.writeStartDocument();
    writeBody(xml);
    xml.writeEndDocument();
    QString reason;
    if (xml.hasError() || !writeFileSafely(path, document, InPlaceRewrite::Refused, &reason)) {
        reportWriteError(path, reason);
        return false;
    }
    return true;
}

QString numberText(double value)
{
    return QString::number(value, 'g', 6);
}

// XML 1.0 cannot carry control characters other than tab and the line ends,
// lone surrogates, U+FFFE and U+FFFF: control characters become blanks, the
// others are dropped.
bool isXmlSafe(QChar c, QChar next)
{
    if (c.unicode() < 0x20)
        return c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
    if (c.isHighSurrogate())
        return next.isLowSurrogate();
    return !c.isLowSurrogate() && c.unicode() != 0xFFFE && c.unicode() != 0xFFFF;
}

QString xmlSafeText(const QString &text)
{
    const int size = text.size();
    QString out;
    bool copying = false;  // from the first character that must change
    for (int i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < size ? text.at(i + 1) : QChar();
        const bool safe = isXmlSafe(c, next);
        if (!safe && !copying) {
            out.reserve(size);
            out.append(text.constData(), i);
            copying = true;
        }
        if (copying && safe)
            out += c;
        else if (copying && c.unicode() < 0x20)
            out += QLatin1Char(' ');
        if (safe && c.isHighSurrogate()) {
            if (copying)
                out += next;
            ++i;
        }
    }
    return copying ? out : text;
}

// The reader drops character data made only of blanks; in a CDATA section
// it is kept, so a line of blanks comes back as it was.
bool needsCData(const QString &safe)
{
    return !safe.isEmpty() && std::all_of(safe.begin(), safe.end(), [](QChar c) { return c.isSpace(); });
}

void writeTextElement(QXmlStreamWriter &xml, const QString &name, const QString &text)
{
    const QString safe = xmlSafeText(text);
    if (!needsCData(safe)) {
        xml.writeTextElement(name, safe);
        return;
    }
    xml.writeStartElement(name);
    xml.writeCDATA(safe);
    xml.writeEndElement();
}

// The bytes QXmlStreamWriter gives with auto-formatting (indent 4) in
// UTF-8, made directly and handed to the device a piece at a time: a
// project of a million lines is written in a fraction of the time, without
// a copy of the whole document in memory. Only what a project needs:
// elements without attributes, and texts.
class ProjectXmlBytes
{
public:
    explicit ProjectXmlBytes(QIODevice &device)
        : m_device(device)
    {
        // Reserved, the buffer keeps its memory when emptied.
        m_out.reserve(2 * kPieceBytes);
        m_out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    }

    void startElement(const char *name)
    {
        closeStartTag();
        newLine(m_open.size());
        m_out += '<';
        m_out += name;
        m_open.append(name);
        m_inStartTag = true;
        m_hasContent = false;
    }
    void endElement()
    {
        const char *name = m_open.takeLast();
        if (m_inStartTag) {
            m_out += "/>";
            m_inStartTag = false;
            m_hasContent = false;
            return;
        }
        if (!m_hasContent)
            newLine(m_open.size());
        m_out += "</";
        m_out += name;
        m_out += '>';
        m_hasContent = false;
    }
    // As writeTextElement above: blanks only go in a CDATA section.
    void textElement(const char *name, const QString &text)
    {
        const QString safe = xmlSafeText(text);
        startElement(name);
        closeStartTag();
        if (needsCData(safe)) {
            m_out += "<![CDATA[";
            appendUtf8(safe, false);
            m_out += "]]>";
        } else {
            appendUtf8(safe, true);
        }
        m_hasContent = true;
        endElement();
    }
    void colorElement(const char *name, const QColor &color)
    {
        startElement(name);
        closeStartTag();
        m_out += QByteArray::number(color.red()) + ',' + QByteArray::number(color.green()) + ','
                 + QByteArray::number(color.blue());
        m_hasContent = true;
        endElement();
    }
    // Hands over what was made when it fills a piece.
    void handOverFullPiece()
    {
        if (m_out.size() >= kPieceBytes)
            handOver();
    }
    // Closes the open elements and hands over the rest; false when the
    // device did not take every byte.
    bool finish()
    {
        while (!m_open.isEmpty())
            endElement();
        m_out += '\n';
        handOver();
        return m_written;
    }

private:
    void closeStartTag()
    {
        if (m_inStartTag) {
            m_out += '>';
            m_inStartTag = false;
        }
    }
    void newLine(int depth)
    {
        m_out += '\n';
        m_out.append(4 * depth, ' ');
    }
    // The text in UTF-8; escaped, its marks become references.
    void appendUtf8(const QString &text, bool escaped)
    {
        const int at = m_out.size();
        // At most 3 bytes a UTF-16 unit, or 6 for the 5 of "&quot;".
        m_out.resize(at + 6 * text.size());
        char *d = m_out.data() + at;
        const QChar *p = text.constData();
        const QChar *const end = p + text.size();
        for (; p < end; ++p) {
            const ushort u = p->unicode();
            if (u < 0x80) {
                const char *entity = nullptr;
                if (escaped) {
                    switch (u) {
                    case '<': entity = "&lt;"; break;
                    case '>': entity = "&gt;"; break;
                    case '&': entity = "&amp;"; break;
                    case '"': entity = "&quot;"; break;
                    default: break;
                    }
                }
                if (entity) {
                    while (*entity)
                        *d++ = *entity++;
                } else {
                    *d++ = char(u);
                }
            } else if (u < 0x800) {
                *d++ = char(0xC0 | (u >> 6));
                *d++ = char(0x80 | (u & 0x3F));
            } else if (QChar::isHighSurrogate(u) && p + 1 < end && p[1].isLowSurrogate()) {
                const uint code = QChar::surrogateToUcs4(u, p[1].unicode());
                ++p;
                *d++ = char(0xF0 | (code >> 18));
                *d++ = char(0x80 | ((code >> 12) & 0x3F));
                *d++ = char(0x80 | ((code >> 6) & 0x3F));
                *d++ = char(0x80 | (code & 0x3F));
            } else {
                *d++ = char(0xE0 | (u >> 12));
                *d++ = char(0x80 | ((u >> 6) & 0x3F));
                *d++ = char(0x80 | (u & 0x3F));
            }
        }
        m_out.resize(int(d - m_out.constData()));
    }

    void handOver()
    {
        m_written = m_written && m_device.write(m_out) == m_out.size();
        m_out.resize(0);
    }

    static const int kPieceBytes = 256 * 1024;
    QIODevice &m_device;
    bool m_written = true;
    QByteArray m_out;
    QVector<const char *> m_open;
    bool m_inStartTag = false;
    bool m_hasContent = false;
};

// Writes the project of setting with count lines, line i from lineAt.
bool writeProject(const QString &path, const _ProjectSetting &setting, int count,
                  const std::function<SubtitleLine(int)> &lineAt)
{
    QString reason;
    const bool written = writeFileSafely(
        path,
        [&](QIODevice &device) {
            ProjectXmlBytes xml(device);
            xml.startElement("Project");
            xml.startElement("BaseSetting");
            xml.textElement("CurrentPlayPos", numberText(setting.CurrentPlayPos));
            xml.textElement("TotalTime", numberText(setting.TotalTime));
            xml.textElement("TimeScaleValue", numberText(setting.TimeScaleValue));
            xml.textElement("PlaySpeed", numberText(setting.PlaySpeed));
            xml.textElement("Volume", numberText(setting.Volume));
            xml.endElement();
            xml.startElement("ReferenceFile");
            xml.textElement("MultimediaFile", setting.MultimediaFile);
            xml.textElement("WavFilePath", setting.WavFilePath);
            xml.textElement("ExportSrtFilePath", setting.ExportSrtFilePath);
            xml.endElement();
            xml.startElement("SrtListData");
            for (int i = 0; i < count; ++i) {
                const SubtitleLine line = lineAt(i);
                xml.startElement("srtitem");
                xml.textElement("begintime", line.begintime);
                xml.textElement("endtime", line.endtime);
                xml.textElement("text", line.text);
                xml.colorElement("tagcolor", line.tagcolor);
                xml.endElement();
                xml.handOverFullPiece();
            }
            return xml.finish();
        },
        InPlaceRewrite::Refused, &reason);
    if (!written)
        reportWriteError(path, reason);
    return written;
}

} // namespace

QString projectListFilePath()
{
    return dataFilePath(QStringLiteral("Prolist.xml"));
}

QString presetListFilePath()
{
    return dataFilePath(QStringLiteral("preset.xml"));
}

bool XmlOperate::ReadProjectSetting(const QString &path, _ProjectSetting &setting)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(keepCarriageReturns(file.readAll()));
    _ProjectSetting read;
    ProjectTexts texts;
    if (!xml.readNextStartElement())
        return false;
    bool seen[3] = {};
    while (xml.readNextStartElement()) {
        const QStringRef name = xml.name();
        if (name == QLatin1String("BaseSetting") && !seen[0]) {
            seen[0] = true;
            readChildTexts(xml, kBaseNames, texts.base);
        } else if (name == QLatin1String("ReferenceFile") && !seen[1]) {
            seen[1] = true;
            readChildTexts(xml, kFileNames, texts.files);
        } else if (name == QLatin1String("SrtListData") && !seen[2]) {
            seen[2] = true;
            readLines(xml, read.SrtListData);
        } else {
            xml.skipCurrentElement();
        }
    }
    // What follows the root element must be well formed too.
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        return false;

    read.CurrentPlayPos = texts.base[0].toDouble();
    read.TotalTime = texts.base[1].toDouble();
    read.TimeScaleValue = usableZoom(texts.base[2]);
    read.PlaySpeed = texts.base[3].toDouble();
    read.Volume = texts.base[4].toDouble();
    // Paths and texts are taken as written: a blank at either end is the user's.
    read.MultimediaFile = texts.files[0];
    read.WavFilePath = texts.files[1];
    read.ExportSrtFilePath = texts.files[2];
    setting = std::move(read);
    return true;
}

bool XmlOperate::WriteProjectSetting(const QString &path, const _ProjectSetting &setting)
{
    const QVector<SubtitleLine> &lines = setting.SrtListData;
    return writeProject(path, setting, lines.size(), [&lines](int i) { return lines.at(i); });
}

bool XmlOperate::WriteProjectSetting(const QString &path, const _ProjectSetting &setting,
                                     const SrtEntryList &entries)
{
    return writeProject(path, setting, entries.size(), [&entries](int i) { return projectLineOf(entries.at(i)); });
}

bool XmlOperate::ReadProjectList(const QString &path, QVector<ProjectItem> &list)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QVector<ProjectItem> read;
    if (!readProjectListText(file.readAll(), read))
        return false;
    list = read;
    return true;
}

bool readProjectListText(const QByteArray &text, QVector<ProjectItem> &list)
{
    list.clear();
    QXmlStreamReader xml(text);
    // Another file read as the list would replace every entry with an empty one.
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("ProList"))
        return false;
    while (xml.readNextStartElement()) {
        ProjectItem item;
        while (xml.readNextStartElement()) {
            const QString name = xml.name().toString();
            const QString value = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            if (name == QLatin1String("name"))
                item.name = value;
            else if (name == QLatin1String("path"))
                item.path = value;
            else if (name == QLatin1String("state"))
                item.state = value.toInt() == 1;
        }
        if (xml.hasError())
            return false;
        list.append(item);
    }
    while (!xml.atEnd())
        xml.readNext();
    return !xml.hasError();
}

bool XmlOperate::WriteProjectList(const QString &path, const QVector<ProjectItem> &list)
{
    return writeXmlFile(path, [&list](QXmlStreamWriter &xml) {
        xml.writeStartElement(QStringLiteral("ProList"));
        for (const ProjectItem &item : list) {
            xml.writeStartElement(QStringLiteral("projectitem"));
            writeTextElement(xml, QStringLiteral("name"), item.name);
            writeTextElement(xml, QStringLiteral("state"), item.state ? QStringLiteral("1") : QStringLiteral("0"));
            writeTextElement(xml, QStringLiteral("path"), item.path);
            xml.writeEndElement();
        }
        xml.writeEndElement();
    });
}

bool XmlOperate::ReadPresetList(const QString &path, QVector<PresetValue> &list)
{
    QDomDocument document;
    if (!parseFile(path, document))
        return false;
    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("PresetList"))
        return false;
    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
        // Built-in presets come from the program itself.
        if (trimmedChildText(node, QStringLiteral("preset_type")) == QLatin1String("0"))
            continue;
        PresetValue preset;
        preset.setPresetName(trimmedChildText(node, QStringLiteral("preset_name")));
        preset.setPresetType(1);
        preset.setVideoWidth(trimmedChildText(node, QStringLiteral("video_width")));
        preset.setVideoHeight(trimmedChildText(node, QStringLiteral("video_height")));
        preset.setVideoRate(trimmedChildText(node, QStringLiteral("video_rate")));
        preset.setFrameRate(trimmedChildText(node, QStringLiteral("frame_rate")));
        preset.setVideoSet(trimmedChildText(node, QStringLiteral("video_set")));
        preset.setVideoLevel(trimmedChildText(node, QStringLiteral("video_level")));
        preset.setAudioRate(trimmedChildText(node, QStringLiteral("audio_rate")));
        preset.setAudioSampleRate(trimmedChildText(node, QStringLiteral("audio_samplerate")));
        preset.setAudioChannel(trimmedChildText(node, QStringLiteral("audio_channel")));
        list.append(preset);
    }
    return true;
}

bool XmlOperate::WritePresetList(const QString &path, const QVector<PresetValue> &list)
{
    return writeXmlFile(path, [&list](QXmlStreamWriter &xml) {
        xml.writeStartElement(QStringLiteral("PresetList"));
        for (const PresetValue &preset : list) {
            if (preset.presetType() == 0)
                continue;
            xml.writeStartElement(QStringLiteral("presetitem"));
            writeTextElement(xml, QStringLiteral("preset_name"), preset.presetName());
            writeTextElement(xml, QStringLiteral("preset_type"), QString::number(preset.presetType()));
            writeTextElement(xml, QStringLiteral("video_width"), preset.videoWidth());
            writeTextElement(xml, QStringLiteral("video_height"), preset.videoHeight());
            writeTextElement(xml, QStringLiteral("video_rate"), preset.videoRate());
            writeTextElement(xml, QStringLiteral("frame_rate"), preset.frameRate());
            writeTextElement(xml, QStringLiteral("video_set"), preset.videoSet());
            writeTextElement(xml, QStringLiteral("video_level"), preset.videoLevel());
            writeTextElement(xml, QStringLiteral("audio_rate"), preset.audioRate());
            writeTextElement(xml, QStringLiteral("audio_samplerate"), preset.audioSampleRate());
            writeTextElement(xml, QStringLiteral("audio_channel"), preset.audioChannel());
            xml.writeEndElement();
        }
        xml.writeEndElement();
    });
}
