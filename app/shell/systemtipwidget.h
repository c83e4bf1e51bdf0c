#pragma once

#include <QWidget>

namespace Ui {
class SystemTipWidget;
}

// The usage tip shown at start: a white speech bubble with a link to the
// help page and a "don't remind me again" box.
class SystemTipWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SystemTipWidget(QWidget *parent = nullptr);
    ~SystemTipWidget() override;

    // "http://<web site>/askQuestion"
    static QUrl helpPageUrl();

public slots:
    void slot_checkboxtoggled(bool b);
    void slot_clickConfirmButton();
    void slot_clickMoreButton();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Ui::SystemTipWidget *ui;
};
