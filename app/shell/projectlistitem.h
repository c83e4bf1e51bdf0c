/*
 * Declares a list row that carries its own index beside the three texts, and two signals that pass
 * an int for deletion and entry.
 */
#pragma once

#include <QWidget>

namespace Ui {
class ProjectListItem;
}

// One row of the start page's project list: title, subtitle state, path.
class ProjectListItem : public QWidget
{
    Q_OBJECT
public:
    explicit ProjectListItem(QWidget *parent = nullptr);
    ~ProjectListItem() override;

    void setIndex(int index);
    int getIndex() const;
    void setData(const QString &title, const QString &state, const QString &path);

signals:
    void signal_DeleteItem(int i);
    void signal_EnterProject(int i);

public slots:
    void slot_clickDeleteButton();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Ui::ProjectListItem *ui;
    // -1 until an index is given, so it can't be mistaken for row 0.
    int m_index = -1;
};
