#pragma once

#include <QWidget>

class QTimer;

namespace Ui {
class MoreOperate;
}

// The pop-up of the title bars' "more" button: manual, web site, help. It
// hides one second after it is shown unless the pointer is over it, and as
// soon as the pointer leaves it.
class MoreOperate : public QWidget
{
    Q_OBJECT
public:
    explicit MoreOperate(QWidget *parent = nullptr);
    ~MoreOperate() override;

    static constexpr int kHideDelayMs = 1000;

    // Where the manual is looked for: beside the program.
    static QString manualPath();
    // Addresses the three links open.
    static QUrl manualUrl();
    // Opens the manual with the desktop's viewer; says so when it is missing
    // or cannot be opened.
    static void openManual(const QString &path, QWidget *parent = nullptr);
    static QUrl webSiteUrl();
    static QUrl helpUrl();

public slots:
    void slot_clickDocLabel();
    void slot_clickWebLabel();
    void slot_clickHelpLabel();
    void slot_timeout();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Ui::MoreOperate *ui;
};
