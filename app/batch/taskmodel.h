#pragma once

#include "taskitem.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

// A table of tasks of all kinds (alignment, recognition, video output).
class TaskModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TaskModel(QObject *parent = nullptr);

    void setHeader(const QStringList &header);
    // Replaces the tasks; attached views are reset.
    void setTasks(const QVector<TaskItem> &tasks);
    QVector<TaskItem> &tasks() { return m_tasks; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QStringList m_header;
    QVector<TaskItem> m_tasks;
};
