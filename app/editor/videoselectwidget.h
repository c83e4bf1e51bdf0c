#pragma once

#include <QWidget>

namespace Ui {
class VideoSelectWidget;
}

// The player panel's drop zone: a dropped media file, or one picked after a
// click on the picture, is announced with the hub's signal_SelectMediafile
// once its name passes the check.
class VideoSelectWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VideoSelectWidget(QWidget *parent = nullptr);
    ~VideoSelectWidget() override;

signals:
    void signal_openMediafile(QString strFilename);

public slots:
    void slot_dragLabelclick();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool acceptName(const QString &path);

    Ui::VideoSelectWidget *ui;
};
