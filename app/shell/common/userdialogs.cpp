/*
 * Puts questions to the user behind one replaceable object. Callers get it from userDialogs() and
 * pass a Question; notice and confirm are shorthands that build one and hand it to the virtual
 * ask, so an installed replacement sees those too. The Qt version shows either a QMessageBox or
 * the program's MsgBox and reduces the outcome to a Reply. Its file dialogs share one runner,
 * which puts in the Chinese size and date columns and returns an empty list on cancel.
 */
#include "userdialogs.h"

#include "dialogplacement.h"
#include "msgbox.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMessageBox>

namespace {

// While null, userDialogs() falls back to the Qt dialogs; an installed object must stay alive
// until it is replaced.
UserDialogs *s_installedDialogs = nullptr;

Reply askInQtBox(QWidget *parent, const Question &question)
{
    // The cancel text alone decides which box appears; without it, okText and noText are ignored.
    if (question.cancelText.isEmpty()) {
        const auto answer = QMessageBox::information(parent, question.title, question.text);
        return answer == QMessageBox::Ok ? Reply::Ok : Reply::Dismissed;
    }
    // The standard buttons carry swapped meanings, undone in the switch below: a click on the
    // button labelled okText returns QMessageBox::No, which becomes Reply::Ok.
    QMessageBox box(QMessageBox::Question, question.title, question.text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    box.button(QMessageBox::Yes)->setText(question.cancelText);
    box.button(QMessageBox::No)->setText(question.okText);
    box.button(QMessageBox::Cancel)->setText(question.noText);
    // Escape and the close button thus report Cancel, which the default case turns into Dismissed.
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

QLocale chineseLocale()
{
    return QLocale(QLocale::Chinese, QLocale::China);
}

QString chineseFileSize(qint64 bytes)
{
    // Units are 1024-based with two decimals: 1536 bytes become 1.50 KB.
    QString text = chineseLocale().formattedDataSize(bytes, 2, QLocale::DataSizeTraditionalFormat);
    // Qt writes the traditional kilobyte as "kB"; Chinese file managers say "KB".
    return text.replace(QLatin1String("kB"), QLatin1String("KB"));
}

QString chineseFileTime(const QDateTime &time)
{
    return chineseLocale().toString(time, QLocale::ShortFormat);
}

// The file dialog's model writes sizes and dates in the system locale ("48
// bytes", "17 Dec 2026" under C.UTF-8); this proxy puts the Chinese forms in
// their columns whatever the user's locale.
class ChineseFileColumns final : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    // QFileSystemModel's columns are name 0, size 1, type 2 and date 3.
    static constexpr int kSizeColumn = 1;
    static constexpr int kDateColumn = 3;
};

QVariant ChineseFileColumns::data(const QModelIndex &index, int role) const
{
    // Null when the source is some other model or none; data then passes through unchanged.
    auto *files = qobject_cast<QFileSystemModel *>(sourceModel());
    if (role != Qt::DisplayRole || !files)
        return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    // Folders fall through to the base proxy, since a byte count would say nothing useful about
    // them.
    if (index.column() == kSizeColumn && !files->isDir(source))
        return chineseFileSize(files->size(source));
    if (index.column() == kDateColumn)
        return chineseFileTime(files->lastModified(source));
    return QIdentityProxyModel::data(index, role);
}

// The chosen paths; empty when the dialog was cancelled.
QStringList runFileDialog(QFileDialog &dialog)
{
    // The dialog is the proxy's parent and deletes it.
    dialog.setProxyModel(new ChineseFileColumns(&dialog));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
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
    // Cancelling and dismissing both count as a no.
    return ask(parent, Question::confirm(text)) == Reply::Ok;
}

UserDialogs &userDialogs()
{
    // Built on the first call, even when an installed object is returned instead.
    static QtUserDialogs qtDialogs;
    return s_installedDialogs ? *s_installedDialogs : qtDialogs;
}

void setUserDialogs(UserDialogs *dialogs)
{
    s_installedDialogs = dialogs;
}

QString QtUserDialogs::openFile(QWidget *parent, const QString &caption, const QString &folder,
                                const QString &filter)
{
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // On an empty list value(0) gives a null string, so a cancelled dialog yields no path instead
    // of an out-of-range access.
    return runFileDialog(dialog).value(0);
}

QStringList QtUserDialogs::openFiles(QWidget *parent, const QString &caption, const QString &folder,
                                     const QString &filter)
{
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    return runFileDialog(dialog);
}

QString QtUserDialogs::saveFile(QWidget *parent, const QString &caption, const QString &suggested,
                                const QString &filter)
{
    QFileDialog dialog(parent, caption, suggested, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Lets the user type a name that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    return runFileDialog(dialog).value(0);
}

QString QtUserDialogs::chooseFolder(QWidget *parent, const QString &caption, const QString &folder)
{
    QFileDialog dialog(parent, caption, folder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return runFileDialog(dialog).value(0);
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
    // A default QSize is invalid (-1 by -1), so the form's own button sizes stay.
    if (question.buttonSize.isValid()) {
        box.setOkButtonSize(question.buttonSize);
        box.setCancelButtonSize(question.buttonSize);
        box.setNoButtonSize(question.buttonSize);
    }
    // A notice has one answer; a question is never answered by Enter alone.
    if (question.cancelText.isEmpty() && question.noText.isEmpty())
        box.setOkButtonDefault();
    // The box has no Qt parent, so it is placed over the asking window explicitly, after its size
    // is fixed.
    placeOverWindowOf(&box, parent);
    if (box.exec() == QDialog::Accepted)
        return Reply::Ok;
    // A rejected box does not by itself tell the Cancel button from a dismissal, so the box is
    // asked how it was left.
    return box.wasDismissed() ? Reply::Dismissed : Reply::Cancel;
}
