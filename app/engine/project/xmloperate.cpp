#include "xmloperate.h"

#include "appstate.h"
#include "safefilewrite.h"
#include "sharedcolors.h"

#include <QBuffer>
#include <QDebug>
#include <QDomDocument>
#include <QFile>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <cstdio>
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

QString childText(const QDomNode &parent, const QString &name)
{
    return parent.firstChildElement(name).text();
}

QString trimmedChildText(const QDomNode &parent, const QString &name)
{
    return childText(parent, name).trimmed();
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
QString xmlSafeText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r')) {
            out += QLatin1Char(' ');
        } else if (!c.isSurrogate() && c.unicode() != 0xFFFE && c.unicode() != 0xFFFF) {
            out += c;
        }
    }
    return out;
}

// The reader drops character data made only of blanks; in a CDATA section
// it is kept, so a line of blanks comes back as it was.
void writeTextElement(QXmlStreamWriter &xml, const QString &name, const QString &text)
{
    const QString safe = xmlSafeText(text);
    if (safe.isEmpty() || !safe.trimmed().isEmpty() || safe.contains(QLatin1String("]]>"))) {
        xml.writeTextElement(name, safe);
        return;
    }
    xml.writeStartElement(name);
    xml.writeCDATA(safe);
    xml.writeEndElement();
}

QString colorText(const QColor &color)
{
    return QStringLiteral("%1,%2,%3").arg(color.red()).arg(color.green()).arg(color.blue());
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
    QDomDocument document;
    if (!parseFile(path, document))
        return false;
    const QDomElement root = document.documentElement();
    qDebug() << root.tagName();

    const QDomElement base = root.firstChildElement(QStringLiteral("BaseSetting"));
    setting.CurrentPlayPos = childText(base, QStringLiteral("CurrentPlayPos")).toDouble();
    setting.TotalTime = childText(base, QStringLiteral("TotalTime")).toDouble();
    setting.TimeScaleValue = usableZoom(childText(base, QStringLiteral("TimeScaleValue")));
    setting.PlaySpeed = childText(base, QStringLiteral("PlaySpeed")).toDouble();
    setting.Volume = childText(base, QStringLiteral("Volume")).toDouble();

    // Paths and texts are taken as written: a blank at either end is the user's.
    const QDomElement files = root.firstChildElement(QStringLiteral("ReferenceFile"));
    setting.MultimediaFile = childText(files, QStringLiteral("MultimediaFile"));
    setting.WavFilePath = childText(files, QStringLiteral("WavFilePath"));
    setting.ExportSrtFilePath = childText(files, QStringLiteral("ExportSrtFilePath"));

    setting.SrtListData.clear();
    const QDomElement lines = root.firstChildElement(QStringLiteral("SrtListData"));
    for (QDomNode item = lines.firstChild(); !item.isNull(); item = item.nextSibling()) {
        SubtitleLine line;
        line.begintime = trimmedChildText(item, QStringLiteral("begintime"));
        line.endtime = trimmedChildText(item, QStringLiteral("endtime"));
        line.text = childText(item, QStringLiteral("text"));
        line.tagcolor = tagColor(childText(item, QStringLiteral("tagcolor")));
        setting.SrtListData.append(line);
    }
    return true;
}

bool XmlOperate::WriteProjectSetting(const QString &path, const _ProjectSetting &setting)
{
    return writeXmlFile(path, [&setting](QXmlStreamWriter &xml) {
        xml.writeStartElement(QStringLiteral("Project"));
        xml.writeStartElement(QStringLiteral("BaseSetting"));
        writeTextElement(xml, QStringLiteral("CurrentPlayPos"), numberText(setting.CurrentPlayPos));
        writeTextElement(xml, QStringLiteral("TotalTime"), numberText(setting.TotalTime));
        writeTextElement(xml, QStringLiteral("TimeScaleValue"), numberText(setting.TimeScaleValue));
        writeTextElement(xml, QStringLiteral("PlaySpeed"), numberText(setting.PlaySpeed));
        writeTextElement(xml, QStringLiteral("Volume"), numberText(setting.Volume));
        xml.writeEndElement();
        xml.writeStartElement(QStringLiteral("ReferenceFile"));
        writeTextElement(xml, QStringLiteral("MultimediaFile"), setting.MultimediaFile);
        writeTextElement(xml, QStringLiteral("WavFilePath"), setting.WavFilePath);
        writeTextElement(xml, QStringLiteral("ExportSrtFilePath"), setting.ExportSrtFilePath);
        xml.writeEndElement();
        xml.writeStartElement(QStringLiteral("SrtListData"));
        for (const SubtitleLine &line : setting.SrtListData) {
            xml.writeStartElement(QStringLiteral("srtitem"));
            writeTextElement(xml, QStringLiteral("begintime"), line.begintime);
            writeTextElement(xml, QStringLiteral("endtime"), line.endtime);
            writeTextElement(xml, QStringLiteral("text"), line.text);
            writeTextElement(xml, QStringLiteral("tagcolor"), colorText(line.tagcolor));
            xml.writeEndElement();
        }
        xml.writeEndElement();
        xml.writeEndElement();
    });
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
