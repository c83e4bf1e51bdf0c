/*
 * Presents tasks of several kinds as a centred, read-only table. Setting the header or the tasks
 * resets attached views, so their selection is lost each time. The reference from tasks() allows
 * changes in place, but those send no signal; setTasks is the way to make views read again.
 */
#include "taskmodel.h"

#include "batchtask.h"

namespace {

// Gives the label of column 1. A type without a case gives an empty string, so its cell is blank.
QString typeText(int type)
{
    switch (type) {
    case TaskTypeAlignment:
        return QStringLiteral("字幕对齐");
    case TaskTypeRecognition:
        return QStringLiteral("语音识别");
    case TaskTypeConversion:
        return QStringLiteral("视频输出");
    default:
        return QString();
    }
}

} // namespace

TaskModel::TaskModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void TaskModel::setHeader(const QStringList &header)
{
    // The header's size is the column count, so new labels can change the table's shape and need a
    // full reset.
    beginResetModel();
    m_header = header;
    endResetModel();
}

void TaskModel::setTasks(const QVector<TaskItem> &tasks)
{
    beginResetModel();
    m_tasks = tasks;
    endResetModel();
}

int TaskModel::rowCount(const QModelIndex &) const
{
    return m_tasks.size();
}

int TaskModel::columnCount(const QModelIndex &) const
{
    return m_header.size();
}

QVariant TaskModel::data(const QModelIndex &index, int role) const
{
    // Guards at() against an index that is invalid or was kept from a longer list.
    if (!index.isValid() || index.row() >= m_tasks.size())
        return QVariant();
    // Comes before the display check so that the cells of every column are centred.
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return QVariant();
    const TaskItem task = m_tasks.at(index.row());
    switch (index.column()) {
    case 0:
        // seq counts from 0 and the table from 1: seq 0 is shown as 1.
        return task.seq + 1;
    case 1:
        return typeText(task.type);
    case 2:
        return task.source;
    case 3:
        return task.output;
    case 4:
        return task.progress;
    case 5:
        return task.status;
    default:
        return QVariant();
    }
}

QVariant TaskModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal) {
        if (section >= 0 && section < m_header.size())
            return m_header.at(section);
        // A section beyond the labels gets no text instead of Qt's default number.
        return QVariant();
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TaskModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return QAbstractTableModel::flags(index);
}
