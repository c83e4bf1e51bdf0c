#pragma once

#include "msgbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QStringList>
#include <QTimer>

// Answers every MsgBox that comes up while it lives: records its title and
// text, then presses Ok (accept) or Cancel.
class MsgBoxAnswer : public QObject
{
public:
    explicit MsgBoxAnswer(bool accept = true)
        : m_accept(accept)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start(20);
    }

    QStringList titles;
    QStringList texts;

private:
    void poll()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<MsgBox *>(w);
            if (!box || !box->isVisible())
                continue;
            titles << box->findChild<QLabel *>(QStringLiteral("label_title"))->text();
            texts << box->findChild<QLabel *>(QStringLiteral("label_tip"))->text();
            const QString button = m_accept ? QStringLiteral("pushButton_Ok") : QStringLiteral("pushButton_Cancel");
            box->findChild<QAbstractButton *>(button)->click();
            return;
        }
    }

    bool m_accept;
    QTimer m_timer;
};
