#pragma once

#include <QWidget>

// The start page (project list, new task); for now only its frame.
class SubtitleProjectPage : public QWidget
{
    Q_OBJECT
public:
    explicit SubtitleProjectPage(QWidget *parent = nullptr);
};
