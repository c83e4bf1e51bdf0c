#pragma once

#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;

// A question or notice shown in the program's MsgBox. Empty button texts hide
// the button (the Ok button is always shown).
//
// With qtBox set it is shown in Qt's QMessageBox instead: without a cancel text
// an information box with Qt's own OK button; with one a question box whose
// Yes button carries cancelText, No okText, and Cancel noText (Cancel, Escape
// and the close button dismiss).
struct Question
{
    QString title = QStringLiteral("提示");
    QString text;
    QString okText = QStringLiteral("好的");
    QString cancelText;
    QString noText;
    QSize size{350, 160};
    QSize buttonSize;  // empty: the form's button size
    bool qtBox = false;
    bool selectableText = false;  // the user may select and copy the text
    QString address;              // shown whole under the text, ready to copy

    // The usual notice: "提示", one button "好的", 350x160.
    static Question notice(const QString &text);
    // "请确认操作" with "确认" and "取消", 562x170.
    static Question confirm(const QString &text);
    // Qt's information box titled "提示".
    static Question information(const QString &text);
};

// How a question was left: Ok, the Cancel button, or dismissed (the No
// button, the close button or Escape).
enum class Reply { Ok, Cancel, Dismissed };

// Everything that asks the user something goes through here, so tests can
// answer without a real dialog. The program uses Qt's file dialogs and MsgBox;
// tests install a fake with setUserDialogs().
class UserDialogs
{
public:
    virtual ~UserDialogs() = default;

    virtual QString openFile(QWidget *parent, const QString &caption, const QString &folder,
                             const QString &filter) = 0;
    virtual QStringList openFiles(QWidget *parent, const QString &caption, const QString &folder,
                                  const QString &filter) = 0;
    // suggested: a file name or a full path the dialog starts with.
    virtual QString saveFile(QWidget *parent, const QString &caption, const QString &suggested,
                             const QString &filter) = 0;
    virtual QString chooseFolder(QWidget *parent, const QString &caption, const QString &folder) = 0;
    // An invalid colour when the user cancels.
    virtual QColor chooseColor(QWidget *parent, const QColor &initial, const QString &caption) = 0;
    virtual Reply ask(QWidget *parent, const Question &question) = 0;

    void notice(const QString &text, QWidget *parent = nullptr);
    bool confirm(const QString &text, QWidget *parent = nullptr);
};

// The dialogs in use: Qt's unless a test installed others.
UserDialogs &userDialogs();
// Installs dialogs (not owned); nullptr returns to Qt's.
void setUserDialogs(UserDialogs *dialogs);

// Qt's file and colour dialogs and the program's MsgBox.
class QtUserDialogs : public UserDialogs
{
public:
    QString openFile(QWidget *parent, const QString &caption, const QString &folder,
                     const QString &filter) override;
    QStringList openFiles(QWidget *parent, const QString &caption, const QString &folder,
                          const QString &filter) override;
    QString saveFile(QWidget *parent, const QString &caption, const QString &suggested,
                     const QString &filter) override;
    QString chooseFolder(QWidget *parent, const QString &caption, const QString &folder) override;
    QColor chooseColor(QWidget *parent, const QColor &initial, const QString &caption) override;
    Reply ask(QWidget *parent, const Question &question) override;
};
