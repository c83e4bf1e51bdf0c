/*
 * Serves a copy of the queue's rows to the task table. Rows come in through setTasks, which picks
 * the mildest notice that fits the change, and views read them back through data. The header list
 * sets the column count, while data knows the columns 0 to 5 and returns nothing for others.
 */
#include "tablemodel.h"

TableModel::TableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void TableModel::setHeader(const QStringList &header)
{
    m_header = header;
}

void TableModel::setTasks(const QVector<BatchTask> &tasks)
{
    // The same rows with new values keep the view's selection.
    if (tasks.size() == m_tasks.size() && !tasks.isEmpty()) {
        // With an equal count no row indexes change, so dataChanged over the whole table is
        // enough. Rows are matched by position alone: a selected row 2 stays selected even if it
        // now holds another task.
        m_tasks = tasks;
        emit dataChanged(index(0, 0), index(m_tasks.size() - 1, qMax(0, columnCount() - 1)));
        return;
    }
    // A changed count, or an empty list, makes old indexes meaningless, so views drop their
    // selection and start again.
    beginResetModel();
    m_tasks = tasks;
    endResetModel();
}

void TableModel::notifyLayoutChanged()
{
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

int TableModel::rowCount(const QModelIndex &) const
{
    return m_tasks.size();
}

int TableModel::columnCount(const QModelIndex &) const
{
    return m_header.size();
}

QVariant TableModel::data(const QModelIndex &index, int role) const
{
    // An index kept from before the list shrank may point past the end, so the row is checked
    // before at() is called.
    if (!index.isValid() || index.row() >= m_tasks.size())
        return QVariant();
    const BatchTask &task = m_tasks.at(index.row());
    if (role == Qt::ToolTipRole) {
        // The whole path of a cell that may be shortened; elsewhere why the row failed.
        const QString tip = index.column() == 1 ? task.mediaPath
            : index.column() == 2              ? task.scriptPath
            : index.column() == 3              ? task.outputPath
                                               : task.failure;
        // An empty text becomes an invalid QVariant, so no tooltip is shown.
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    // Answered before the column is looked at, which is why the type can be read from any cell of
    // the row.
    if (role == TypeRole)
        return int(task.type);
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case 0:
        return task.number;
    case 1:
        return task.mediaPath;
    case 2:
        return task.scriptPath;
    case 3:
        return task.outputPath;
    case 4:
        return task.percent;
    case 5:
        return task.statusText;
    default:
        return QVariant();
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal) {
        if (section >= 0 && section < m_header.size())
            return m_header.at(section);
        return QVariant();
    }
    // Vertical headers and other roles fall through to Qt's defaults, which number the rows from
    // 1.
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return QAbstractTableModel::flags(index);
}
