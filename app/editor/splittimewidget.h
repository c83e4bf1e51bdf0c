#pragma once

#include <QString>
#include <QWidget>

namespace Ui {
class SplitTimeWidget;
}

// Cuts one line of g_srtEntries in two at the ratio of the slider: the text
// by characters, the span by time. The second part becomes a new line.
class SplitTimeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SplitTimeWidget(QWidget *parent = nullptr);
    ~SplitTimeWidget() override;

    // Fills the dialog for line row, cut in the middle, slider at 50.
    void setEntry(int row);
    void setText(const QString &text);

signals:
    void signal_noticeUpdate();

public slots:
    void slot_clickCancelButton();
    void slot_clickSplitButton();
    void slot_SlidervalueChanged(int value);

private:
    void showParts(int value);

    Ui::SplitTimeWidget *ui;
    QString m_text;
    int m_row = -1;
};
