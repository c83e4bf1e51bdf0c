#pragma once

#include <QWidget>

namespace Ui {
class VideoSrtWidget;
}

// New-task page for a media file with a script (auto-alignment).
class VideoSrtWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VideoSrtWidget(QWidget *parent = nullptr);
    ~VideoSrtWidget() override;

    void resetPage();

public slots:
    void slot_clickStartButton();

private:
    void prepareSelectors();

    Ui::VideoSrtWidget *ui;
};
