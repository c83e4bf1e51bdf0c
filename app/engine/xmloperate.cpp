/*
 * Loads and saves projects, the project list and the presets as XML. Readers parse the whole file
 * into a DOM and look children up by name, so the order of fields is free and a missing one reads
 * as empty text. Writers stream their elements through writeXmlFile, which adds the document frame
 * and replaces the old file. Element names are repeated in each reader and writer, so a rename has
 * to be made in both.
 */
#include "xmloperate.h"

#include "appstate.h"
#include "sharedcolors.h"

#include <QDebug>
#include <QDomDocument>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QXmlStreamWriter>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// The same bounds as MinZoom and MaxZoom in waveaxis.h; the two pairs have to be changed together.
const double kMinZoom = 0.25;
const double kMaxZoom = 2.5;

// An unset root gives an empty path instead of one starting at "/Quvexa". The three values are
// inserted in a single pass, so a "%2" inside the root path is not taken for a placeholder.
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

// Looks at direct children only. A null parent or a missing child gives a null element, whose text
// is empty, so callers can chain lookups without testing each one.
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

// Expects "red,green,blue". Fewer than three parts give the gray tag, further parts are ignored,
// and a part that is no number counts as 0: "255,x,0" becomes 255,0,0.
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

// Writes the document through a temporary file that replaces the target
// only when it is complete, so a failure keeps the old file.
bool writeXmlFile(const QString &path, const std::function<void(QXmlStreamWriter &)> &writeBody)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        reportWriteError(path, file.errorString());
        return false;
    }
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    xml.writeStartDocument();
    // The callback writes the root element and its content. It runs before this function returns,
    // so the lambdas below can capture their arguments by reference.
    writeBody(xml);
    xml.writeEndDocument();
    // hasError is tested first, so a stream that failed midway is never committed over the old
    // file.
    if (xml.hasError() || !file.commit()) {
        reportWriteError(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

QString numberText(double value)
{
    return QString::number(value, 'g', 6);
}

// The form tagColor reads back; alpha is not stored.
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

// A failed parse leaves setting as it was. After that the fields below are assigned even when
// their elements are missing: numbers become 0, the zoom 1.0 and the paths empty.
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

    const QDomElement files = root.firstChildElement(QStringLiteral("ReferenceFile"));
    setting.MultimediaFile = trimmedChildText(files, QStringLiteral("MultimediaFile"));
    setting.WavFilePath = trimmedChildText(files, QStringLiteral("WavFilePath"));
    setting.ExportSrtFilePath = trimmedChildText(files, QStringLiteral("ExportSrtFilePath"));

    // The loop below appends, so a reused setting would otherwise keep the lines of the previous
    // project.
    setting.SrtListData.clear();
    const QDomElement lines = root.firstChildElement(QStringLiteral("SrtListData"));
    // The tag name of an item is not tested. QDomDocument drops text that is only whitespace, so
    // the indentation added on writing yields no empty lines.
    for (QDomNode item = lines.firstChild(); !item.isNull(); item = item.nextSibling()) {
        SubtitleLine line;
        line.begintime = trimmedChildText(item, QStringLiteral("begintime"));
        line.endtime = trimmedChildText(item, QStringLiteral("endtime"));
        line.text = trimmedChildText(item, QStringLiteral("text"));
        // Without a tagcolor the text is empty and splits into a single part, so the line gets the
        // gray tag.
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
        xml.writeTextElement(QStringLiteral("CurrentPlayPos"), numberText(setting.CurrentPlayPos));
        xml.writeTextElement(QStringLiteral("TotalTime"), numberText(setting.TotalTime));
        // Written as it stands; the bounds are applied when the project is read.
        xml.writeTextElement(QStringLiteral("TimeScaleValue"), numberText(setting.TimeScaleValue));
        xml.writeTextElement(QStringLiteral("PlaySpeed"), numberText(setting.PlaySpeed));
        xml.writeTextElement(QStringLiteral("Volume"), numberText(setting.Volume));
        xml.writeEndElement();
        xml.writeStartElement(QStringLiteral("ReferenceFile"));
        xml.writeTextElement(QStringLiteral("MultimediaFile"), setting.MultimediaFile);
        xml.writeTextElement(QStringLiteral("WavFilePath"), setting.WavFilePath);
        xml.writeTextElement(QStringLiteral("ExportSrtFilePath"), setting.ExportSrtFilePath);
        xml.writeEndElement();
        xml.writeStartElement(QStringLiteral("SrtListData"));
        for (const SubtitleLine &line : setting.SrtListData) {
            xml.writeStartElement(QStringLiteral("srtitem"));
            xml.writeTextElement(QStringLiteral("begintime"), line.begintime);
            xml.writeTextElement(QStringLiteral("endtime"), line.endtime);
            // writeTextElement escapes characters such as & and <, so subtitle text needs no
            // preparation.
            xml.writeTextElement(QStringLiteral("text"), line.text);
            xml.writeTextElement(QStringLiteral("tagcolor"), colorText(line.tagcolor));
            xml.writeEndElement();
        }
        xml.writeEndElement();
        xml.writeEndElement();
    });
}

bool XmlOperate::ReadProjectList(const QString &path, QVector<ProjectItem> &list)
{
    QDomDocument document;
    if (!parseFile(path, document))
        return false;
    const QDomElement root = document.documentElement();
    // Another file read as the list would replace every entry with an empty one.
    if (root.tagName() != QLatin1String("ProList"))
        return false;
    // Cleared only after both checks, so a failed read keeps the entries the caller had.
    list.clear();
    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
        ProjectItem item;
        item.name = trimmedChildText(node, QStringLiteral("name"));
        item.path = trimmedChildText(node, QStringLiteral("path"));
        // Only the number 1 means true; a missing or unreadable state converts to 0 and so to
        // false.
        item.state = trimmedChildText(node, QStringLiteral("state")).toInt() == 1;
        list.append(item);
    }
    return true;
}

bool XmlOperate::WriteProjectList(const QString &path, const QVector<ProjectItem> &list)
{
    return writeXmlFile(path, [&list](QXmlStreamWriter &xml) {
        // An empty list still gets its root element, so ReadProjectList accepts the file and
        // returns no entries.
        xml.writeStartElement(QStringLiteral("ProList"));
        for (const ProjectItem &item : list) {
            xml.writeStartElement(QStringLiteral("projectitem"));
            xml.writeTextElement(QStringLiteral("name"), item.name);
            xml.writeTextElement(QStringLiteral("state"), item.state ? QStringLiteral("1") : QStringLiteral("0"));
            xml.writeTextElement(QStringLiteral("path"), item.path);
            xml.writeEndElement();
        }
        xml.writeEndElement();
    });
}

// Appends without clearing, unlike ReadProjectList: entries already in list stay in front, and
// reading twice into one list doubles the stored presets.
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
        // The type is set, not read: any stored value but "0", even a missing one, loads as 1.
        preset.setPresetType(1);
        // This and the values below stay text and are not checked as numbers.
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
            // The counterpart of the skip in ReadPresetList: from five presets of type 0 and two
            // of type 1, two are written.
            if (preset.presetType() == 0)
                continue;
            xml.writeStartElement(QStringLiteral("presetitem"));
            xml.writeTextElement(QStringLiteral("preset_name"), preset.presetName());
            xml.writeTextElement(QStringLiteral("preset_type"), QString::number(preset.presetType()));
            xml.writeTextElement(QStringLiteral("video_width"), preset.videoWidth());
            xml.writeTextElement(QStringLiteral("video_height"), preset.videoHeight());
            xml.writeTextElement(QStringLiteral("video_rate"), preset.videoRate());
            xml.writeTextElement(QStringLiteral("frame_rate"), preset.frameRate());
            xml.writeTextElement(QStringLiteral("video_set"), preset.videoSet());
            xml.writeTextElement(QStringLiteral("video_level"), preset.videoLevel());
            xml.writeTextElement(QStringLiteral("audio_rate"), preset.audioRate());
            xml.writeTextElement(QStringLiteral("audio_samplerate"), preset.audioSampleRate());
            xml.writeTextElement(QStringLiteral("audio_channel"), preset.audioChannel());
            xml.writeEndElement();
        }
        xml.writeEndElement();
    });
}
