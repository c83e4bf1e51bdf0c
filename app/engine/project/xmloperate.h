#pragma once

#include "presetvalue.h"
#include "projectitem.h"
#include "projectsetting.h"

#include <QString>
#include <QVector>

// "<data root>/Quvexa/Prolist.xml" and "<data root>/Quvexa/preset.xml";
// empty while the data root is unknown.
QString projectListFilePath();
QString presetListFilePath();

// Reader and writer of the project file (".qvpro"), the project list and
// the preset list. Readers return false without a message and leave the
// target untouched when the file cannot be opened or parsed; writers replace
// a file only once the new one is complete and report failures on stderr.
class XmlOperate
{
public:
    bool ReadProjectSetting(const QString &path, _ProjectSetting &setting);
    bool WriteProjectSetting(const QString &path, const _ProjectSetting &setting);
    // The same with the lines of entries in place of those of setting, each
    // made as it is written.
    bool WriteProjectSetting(const QString &path, const _ProjectSetting &setting, const SrtEntryList &entries);
    bool ReadProjectList(const QString &path, QVector<ProjectItem> &list);
    bool WriteProjectList(const QString &path, const QVector<ProjectItem> &list);
    // Appends the user presets of the file; items of type "0" are skipped.
    bool ReadPresetList(const QString &path, QVector<PresetValue> &list);
    // Writes the presets whose type is not 0.
    bool WritePresetList(const QString &path, const QVector<PresetValue> &list);
};

// The entries of a project list file's text. False when it is not a whole
// list (cut short, damaged, another kind of file): list then holds the
// entries read whole before the damage.
bool readProjectListText(const QByteArray &text, QVector<ProjectItem> &list);
