#pragma once

#include <QWidget>

namespace Ui {
class MainStatusWidget;
}

// A black status bar showing the chosen media path. No page creates it.
class MainStatusWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MainStatusWidget(QWidget *parent = nullptr);
    ~MainStatusWidget() override;

    QString filePath() const { return m_filePath; }

public slots:
    void slot_clickOpendirButton();
    void slot_SelectMediafile(QString strFile);

private:
    Ui::MainStatusWidget *ui;
    QString m_filePath;
};
