#pragma once

#include <QWidget>

class QLabel;
class VideoSelectWidget;

// The player panel, reduced to what the editing page relies on: it takes the
// chosen media file, asks the waveform to load it and answers the project
// load and stop notices. The real player replaces it.
class VideoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VideoWidget(QWidget *parent = nullptr);

    QString fileLabelText() const;

public slots:
    void slot_SelectMediafile(QString strFile);
    void slot_stopVideo();
    void slot_noticeloadproject();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    VideoSelectWidget *m_selectWidget = nullptr;
    QLabel *m_fileLabel = nullptr;
};
