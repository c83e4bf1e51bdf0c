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

    // Addresses the three links open.
    static QUrl manualUrl();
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
