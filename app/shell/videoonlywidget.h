#pragma once

#include <QWidget>

namespace Ui {
class VideoOnlyWidget;
}

// New-task page for a media file alone (voice recognition).
class VideoOnlyWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VideoOnlyWidget(QWidget *parent = nullptr);
    ~VideoOnlyWidget() override;

    void resetPage();

public slots:
    void slot_clickStartButton();

private:
    void prepareSelector();

    Ui::VideoOnlyWidget *ui;
};
