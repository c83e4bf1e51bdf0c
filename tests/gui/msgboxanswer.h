#pragma once

#include "msgbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QStringList>
#include <QTimer>

// Answers every MsgBox that comes up while it lives: records its title and
// text, then presses the next button of the list (object names such as
// "pushButton_Ok", "pushButton_Cancel", "pushButton_No", "toolButton_Close");
// boxes beyond the list get the default answer (Ok, or Cancel when built
// with accept = false).
class MsgBoxAnswer : public QObject
{
public:
    explicit MsgBoxAnswer(QStringList buttons = {})
        : m_buttons(std::move(buttons))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start(5);
    }
    explicit MsgBoxAnswer(bool accept)
        : MsgBoxAnswer(QStringList())
    {
        m_default = accept ? QStringLiteral("pushButton_Ok") : QStringLiteral("pushButton_Cancel");
    }

    QStringList titles;
    QStringList texts;

    // "title|text" of each box, in order.
    QStringList seen() const
    {
        QStringList out;
        for (int i = 0; i < texts.size(); ++i)
            out << titles.value(i) + QLatin1Char('|') + texts.at(i);
        return out;
    }

private:
    void poll()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<MsgBox *>(w);
            if (!box || !box->isVisible())
                continue;
            titles << box->findChild<QLabel *>(QStringLiteral("label_title"))->text();
            texts << box->findChild<QLabel *>(QStringLiteral("label_tip"))->text();
            const QString button = m_buttons.isEmpty() ? m_default : m_buttons.takeFirst();
            box->findChild<QAbstractButton *>(button)->click();
            return;
        }
    }

    QStringList m_buttons;
    QString m_default = QStringLiteral("pushButton_Ok");
    QTimer m_timer;
};
