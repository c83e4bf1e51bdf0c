#pragma once

#include "batchtask.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

// The rows the task table shows: the queue's rows, replaced with setTasks
// after every change. The path cells' tooltips are their whole paths, the
// other cells' the reason a failed row gives.
class TableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The row's type (TaskTypeConversion or a media type), for any column.
    static const int TypeRole = Qt::UserRole;

    explicit TableModel(QObject *parent = nullptr);

    void setHeader(const QStringList &header);
    // Replaces the shown rows; attached views are reset when the count changed.
    void setTasks(const QVector<BatchTask> &tasks);
    const QVector<BatchTask> &tasks() const { return m_tasks; }
    // Tells attached views to read the rows again.
    void notifyLayoutChanged();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QStringList m_header;
    QVector<BatchTask> m_tasks;
};
