#include "addressbox.h"

#include <QAbstractButton>

AddressBox::AddressBox(const QUrl &url, QWidget *parent)
    : QMessageBox(QMessageBox::Information, QStringLiteral("软件更新"), text(url), QMessageBox::Ok, parent)
{
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Set here: the updater loads no Qt translation, and every dialog of the
    // program answers in Chinese.
    button(QMessageBox::Ok)->setText(QStringLiteral("好的"));
}

QString AddressBox::text(const QUrl &url)
{
    return QStringLiteral("无法打开浏览器。请复制下面的地址，在浏览器中打开并下载更新：\n%1").arg(url.toString());
}
