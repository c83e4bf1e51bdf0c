#include "userdialogs.h"

#include "dialogplacement.h"
#include "msgbox.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace {

UserDialogs *g_installedDialogs = nullptr;

Reply askInQtBox(QWidget *parent, const Question &question)
{
    if (question.cancelText.isEmpty()) {
        const auto answer = QMessageBox::information(parent, question.title, question.text);
        return answer == QMessageBox::Ok ? Reply::Ok : Reply::Dismissed;
    }
    QMessageBox box(QMessageBox::Question, question.title, question.text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    box.button(QMessageBox::Yes)->setText(question.cancelText);
    box.button(QMessageBox::No)->setText(question.okText);
    box.button(QMessageBox::Cancel)->setText(question.noText);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::No:
        return Reply::Ok;
    case QMessageBox::Yes:
        return Reply::Cancel;
    default:
        return Reply::Dismissed;
    }
}

} // namespace

Question Question::notice(const QString &text)
{
    Question q;
    q.text = text;
    return q;
}

Question Question::confirm(const QString &text)
{
    Question q;
    q.title = QStringLiteral("请确认操作");
    q.text = text;
    q.okText = QStringLiteral("确认");
    q.cancelText = QStringLiteral("取消");
    q.size = QSize(562, 170);
    return q;
}

Question Question::information(const QString &text)
{
    Question q;
    q.text = text;
    q.okText.clear();
    q.qtBox = true;
    return q;
}

void UserDialogs::notice(const QString &text, QWidget *parent)
{
    ask(parent, Question::notice(text));
}

bool UserDialogs::confirm(const QString &text, QWidget *parent)
{
    return ask(parent, Question::confirm(text)) == Reply::Ok;
}

UserDialogs &userDialogs()
{
    static QtUserDialogs qtDialogs;
    return g_installedDialogs ? *g_installedDialogs : qtDialogs;
}

void setUserDialogs(UserDialogs *dialogs)
{
    g_installedDialogs = dialogs;
}

QString QtUserDialogs::openFile(QWidget *parent, const QString &caption, const QString &folder,
                                const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QStringList QtUserDialogs::openFiles(QWidget *parent, const QString &caption, const QString &folder,
                                     const QString &filter)
{
    return QFileDialog::getOpenFileNames(parent, caption, folder, filter);
}

QString QtUserDialogs::saveFile(QWidget *parent, const QString &caption, const QString &suggested,
                                const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}

QString QtUserDialogs::chooseFolder(QWidget *parent, const QString &caption, const QString &folder)
{
    return QFileDialog::getExistingDirectory(parent, caption, folder);
}

QColor QtUserDialogs::chooseColor(QWidget *parent, const QColor &initial, const QString &caption)
{
    return QColorDialog::getColor(initial, parent, caption);
}

Reply QtUserDialogs::ask(QWidget *parent, const Question &question)
{
    if (question.qtBox)
        return askInQtBox(parent, question);
    // Without a parent widget: a page's style sheet would restyle the box.
    MsgBox box(nullptr);
    box.setFixedSize(question.size);
    box.setTitle(question.title);
    box.setTipText(question.text);
    if (question.selectableText)
        box.setTipTextSelectable();
    if (!question.address.isEmpty())
        box.setAddress(question.address);
    box.setOkButtonText(question.okText);
    box.setCancelButtonHidden(question.cancelText.isEmpty());
    box.setCancelButtonText(question.cancelText);
    box.setNoButtonHidden(question.noText.isEmpty());
    box.setNoButtonText(question.noText);
    if (question.buttonSize.isValid()) {
        box.setOkButtonSize(question.buttonSize);
        box.setCancelButtonSize(question.buttonSize);
        box.setNoButtonSize(question.buttonSize);
    }
    // A notice has one answer; a question is never answered by Enter alone.
    if (question.cancelText.isEmpty() && question.noText.isEmpty())
        box.setOkButtonDefault();
    placeOverWindowOf(&box, parent);
    if (box.exec() == QDialog::Accepted)
        return Reply::Ok;
    return box.wasDismissed() ? Reply::Dismissed : Reply::Cancel;
}
