#pragma once

#include <QDialog>
#include <QPoint>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class MsgBox;
}

// The program's message and question dialog. Ok accepts; Cancel, No, the close
// button and Escape reject. No, close and Escape also mark the dialog dismissed,
// so a three-way question can tell "Cancel" from "leave it".
class MsgBox : public QDialog
{
    Q_OBJECT
public:
    explicit MsgBox(QWidget *parent = nullptr);
    ~MsgBox() override;

    void setTitle(const QString &text);
    void setTipText(const QString &text);
    // Lets the user select and copy the text.
    void setTipTextSelectable();
    // A read-only field under the text holding text, selected and focused
    // so that copying takes it whole.
    void setAddress(const QString &text);
    void setOkButtonText(const QString &text);
    void setCancelButtonText(const QString &text);
    void setNoButtonText(const QString &text);
    void setCancelButtonHidden(bool hidden);
    void setNoButtonHidden(bool hidden);
    void setOkButtonSize(QSize size);
    void setCancelButtonSize(QSize size);
    void setNoButtonSize(QSize size);
    // Enter presses the Ok button.
    void setOkButtonDefault();
    bool wasDismissed() const;

    // Escape: the standard rejection, counted like the close button.
    void reject() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void slot_clickOkButton();
    void slot_clickCacelButton();
    void slot_clickCloseButton();
    void slot_clickNoButton();

private:
    QLabel *makeCaption(QPushButton *button);
    static void fitButton(QPushButton *button, QLabel *caption, QSize size);
    void finish(int result, bool dismiss);

    Ui::MsgBox *ui;
    QPoint m_dragOffset;
    bool m_dragging = false;
    bool m_dismissed = false;
    QLabel *m_okCaption = nullptr;
    QLabel *m_noCaption = nullptr;
    QLabel *m_cancelCaption = nullptr;
    QLineEdit *m_address = nullptr;
};
