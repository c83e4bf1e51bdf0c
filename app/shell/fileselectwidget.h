#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

namespace Ui {
class FileSelectWidget;
}

// A dotted click area that asks for a media file or a text file and shows
// the accepted file's name.
class FileSelectWidget : public QWidget
{
    Q_OBJECT
public:
    // What setSelectMode makes the selector ask for.
    enum SelectMode { NoFile = 0, MediaFile = 1, TextFile = 2 };

    explicit FileSelectWidget(QWidget *parent = nullptr);
    ~FileSelectWidget() override;

    void setSelectMode(int mode);
    int selectMode() const { return m_mode; }
    QString filePath() const;
    // Forgets the accepted file, so a reset page asks again.
    void clearFilePath();
    void setIconPixmap(const QPixmap &pixmap);
    void clearIcon();
    static QString elideFileName(const QString &fileName);

signals:
    void signal_OpenFileDialog();

public slots:
    void slot_OpenFileDialog();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Ui::FileSelectWidget *ui;
    int m_mode = NoFile;
    QString m_path;
};
