#pragma once

#include <QMessageBox>
#include <QUrl>

// What the updater shows when no browser opens the package address: the
// address as selectable text, so the user can copy it.
class AddressBox : public QMessageBox
{
    Q_OBJECT
public:
    explicit AddressBox(const QUrl &url, QWidget *parent = nullptr);

    static QString text(const QUrl &url);
};
