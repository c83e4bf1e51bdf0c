#pragma once

#include <QPointer>
#include <QWidget>

class QThread;

namespace Ui {
class SrtSaveWidget;
}

// The export window: writes g_srtEntries in one of five formats
// (SubRip, ASS, WebVTT, plain text, LRC) and, for SubRip, plain text and LRC,
// in a chosen encoding. Application-modal; deletes itself when closed. The
// lines as they were at 保存 are written on a thread of their own, so a long
// list never holds the window; it stays open, its buttons off, until then.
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

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool codecHoldsEveryLine(QByteArray &codecName);
    void startWriting(int format, const QString &path, const QString &title, const QByteArray &codecName);
    void finishWriting(int format, const QString &path, bool written);
    void setWriting(bool writing);

    Ui::SrtSaveWidget *ui;
    QPointer<QThread> m_writer;
};
