#pragma once

#include "batchtask.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

// The rows the task table shows: a copy of the task list that the page
// replaces with setTasks and writes single rows of through tasks().
class TableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TableModel(QObject *parent = nullptr);

    void setHeader(const QStringList &header);
    // Replaces the shown rows; attached views are reset.
    void setTasks(const QVector<BatchTask> &tasks);
    QVector<BatchTask> &tasks() { return m_tasks; }
    // Tells attached views that shown rows were written through tasks().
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
