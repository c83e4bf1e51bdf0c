#pragma once

#include <QWidget>

namespace Ui {
class SrtSaveWidget;
}

// The export window: writes g_srtEntries in one of five formats
// (SubRip, ASS, WebVTT, plain text, LRC) and, for SubRip, plain text and LRC,
// in a chosen encoding. Application-modal; deletes itself when closed.
class SrtSaveWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SrtSaveWidget(QWidget *parent = nullptr);
    ~SrtSaveWidget() override;

    // "%1/%2": the folder and the base name (up to the first dot) of the
    // export path, else the media path, else the script or subtitle path.
    static QString suggestedBase();

public slots:
    void slot_clickSaveButton();
    void slot_clickCancelButton();
    void slot_fileFormatComboboxIndexChanged(int index);

private:
    bool codecHoldsEveryLine(QByteArray &codecName);

    Ui::SrtSaveWidget *ui;
};
