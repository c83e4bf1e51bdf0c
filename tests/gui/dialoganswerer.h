#pragma once

// Answers the modal dialogs that open while it lives: message boxes get Ok,
// file dialogs get the next queued answer (an empty answer cancels). What
// each dialog showed is recorded for the test to check.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QObject>
#include <QStringList>
#include <QTimer>

struct FileDialogSeen
{
    QString title;
    QString startFile;  // the file the dialog offered first
    QString directory;
    QStringList nameFilters;
};

class DialogAnswerer : public QObject
{
public:
    explicit DialogAnswerer(QStringList fileAnswers = {})
        : m_fileAnswers(std::move(fileAnswers))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start(10);
    }

    QStringList messages;  // tip texts of the message boxes answered
    QStringList titles;    // their titles
    QList<FileDialogSeen> fileDialogs;

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (auto *fileDialog = qobject_cast<QFileDialog *>(modal)) {
            answerFileDialog(fileDialog);
            return;
        }
        if (modal->inherits("MsgBox")) {
            auto *tip = modal->findChild<QLabel *>(QStringLiteral("label_tip"));
            auto *title = modal->findChild<QLabel *>(QStringLiteral("label_title"));
            messages << (tip ? tip->text() : QString());
            titles << (title ? title->text() : QString());
            static_cast<QDialog *>(modal)->accept();
        }
    }

    void answerFileDialog(QFileDialog *dialog)
    {
        FileDialogSeen seen;
        seen.title = dialog->windowTitle();
        seen.startFile = dialog->selectedFiles().value(0);
        seen.directory = dialog->directory().absolutePath();
        seen.nameFilters = dialog->nameFilters();
        fileDialogs << seen;
        const QString answer = m_fileAnswers.isEmpty() ? QString() : m_fileAnswers.takeFirst();
        if (answer.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(answer);
        static_cast<QDialog *>(dialog)->accept();  // QFileDialog::accept, checks included
        if (dialog->isVisible())
            dialog->reject();  // the dialog refused the answer; do not hang
    }

    QStringList m_fileAnswers;
    QTimer m_timer;
};
