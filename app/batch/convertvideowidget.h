#pragma once

#include "convertarguments.h"

#include <QColor>
#include <QWidget>

namespace Ui {
class ConvertVideoWidget;
}

// Page 3: re-encodes one video to H.264 with ffmpeg, optionally burning a
// subtitle file in; hands the job to the task page and the conversion runner.
class ConvertVideoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ConvertVideoWidget(QWidget *parent = nullptr);
    ~ConvertVideoWidget() override;

    // The subtitle path as it stands inside the "-vf" value (both ffmpeg escaping levels).
    static QString escapeSubtitlePath(const QString &path);
    // Prefills source and subtitle from the project open in the editor.
    void loadCurrentProject();

    QString subtitleColour() const { return m_style.primaryColour; }
    QString outlineColour() const { return m_style.outlineColour; }

public slots:
    void slot_Maxnormal(bool b);
    void slot_clickSourceButton();
    void slot_clickSelectsrtButton();
    // Nothing is burnt in any more.
    void slot_clickClearsrtButton();
    void slot_clickDestinationButton();
    void slot_clickStartButton();
    void slot_addSrtchboxtoggled(bool b);
    void slot_clickSrtColorButton();
    void slot_clickSrtOutlineColorButton();

private:
    void initDefaultPresets();
    void fillOptionBoxes();
    void readOptions();
    ConvertOptions collectOptions() const;
    QString chooseFile(bool save, const QString &caption, const QString &filter);
    bool pickColour(QWidget *swatch, QString &colour);

    Ui::ConvertVideoWidget *ui;
    bool m_maximised = false;
    SubtitleStyle m_style;
};
