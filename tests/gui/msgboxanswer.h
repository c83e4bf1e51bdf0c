#pragma once

#include "msgbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QStringList>
#include <QPointer>
#include <QTimer>

// Answers the message boxes that the code under test runs with exec(): each
// box that comes up gets the next button of the list (object names such as
// "pushButton_Ok", "pushButton_Cancel", "pushButton_No", "toolButton_Close");
// boxes beyond the list get Ok. Their texts are kept in the order they came.
class MsgBoxAnswer
{
public:
    explicit MsgBoxAnswer(QStringList buttons = {})
        : m_buttons(std::move(buttons))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this]() { answer(); });
        m_timer.start();
    }

    QStringList texts;

private:
    void answer()
    {
        auto *box = qobject_cast<MsgBox *>(QApplication::activeModalWidget());
        if (!box || box == m_last)
            return;
        m_last = box;
        texts.append(box->findChild<QLabel *>(QStringLiteral("label_tip"))->text());
        const QString name = m_buttons.isEmpty() ? QStringLiteral("pushButton_Ok") : m_buttons.takeFirst();
        box->findChild<QAbstractButton *>(name)->click();
    }

    QStringList m_buttons;
    QTimer m_timer;
    QPointer<MsgBox> m_last;
};
