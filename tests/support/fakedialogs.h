#pragma once

// Answers every question the program asks while it lives, from scripted
// answers, and records what was asked. File dialogs take the next queued
// path (none left: cancelled); questions take the next queued reply (none
// left: the default reply, Ok unless changed).

#include "userdialogs.h"

#include <QColor>
#include <QList>
#include <QMetaType>
#include <QStringList>

#include <functional>

Q_DECLARE_METATYPE(Reply)

struct AskedDialog
{
    QString kind;     // "openFile", "openFiles", "saveFile", "chooseFolder", "chooseColor", "ask"
    QString caption;  // the dialog's caption or the question's title
    QString text;     // the question's text
    QString start;    // the folder or suggested name the dialog started with
    QString filter;
    Question question;
};

class FakeDialogs : public UserDialogs
{
public:
    FakeDialogs() { setUserDialogs(this); }
    explicit FakeDialogs(QStringList files)
        : FakeDialogs()
    {
        fileAnswers = std::move(files);
    }
    ~FakeDialogs() override { setUserDialogs(nullptr); }

    QStringList fileAnswers;           // one per openFile/saveFile/chooseFolder
    QList<QStringList> filesAnswers;   // one per openFiles
    QList<Reply> replies;              // one per question
    Reply defaultReply = Reply::Ok;
    QColor colorAnswer;                // invalid: cancelled
    QList<AskedDialog> asked;
    // Called as each dialog is asked, before it is answered.
    std::function<void(const AskedDialog &)> whenAsked;

    // Texts of the questions asked, in order.
    QStringList questionTexts() const
    {
        return questions([](const AskedDialog &a) { return a.text; });
    }
    // Titles of the questions asked, in order.
    QStringList questionTitles() const
    {
        return questions([](const AskedDialog &a) { return a.caption; });
    }
    // "title|text" of each question, in order.
    QStringList questionsSeen() const
    {
        return questions([](const AskedDialog &a) { return a.caption + QLatin1Char('|') + a.text; });
    }
    int count(const QString &kind) const
    {
        int n = 0;
        for (const AskedDialog &a : asked)
            n += a.kind == kind;
        return n;
    }

    QString openFile(QWidget *, const QString &caption, const QString &folder,
                     const QString &filter) override
    {
        return nextFile(QStringLiteral("openFile"), caption, folder, filter);
    }
    QStringList openFiles(QWidget *, const QString &caption, const QString &folder,
                          const QString &filter) override
    {
        record(QStringLiteral("openFiles"), caption, folder, filter);
        return filesAnswers.isEmpty() ? QStringList() : filesAnswers.takeFirst();
    }
    QString saveFile(QWidget *, const QString &caption, const QString &suggested,
                     const QString &filter) override
    {
        return nextFile(QStringLiteral("saveFile"), caption, suggested, filter);
    }
    QString chooseFolder(QWidget *, const QString &caption, const QString &folder) override
    {
        return nextFile(QStringLiteral("chooseFolder"), caption, folder, QString());
    }
    QColor chooseColor(QWidget *, const QColor &initial, const QString &caption) override
    {
        record(QStringLiteral("chooseColor"), caption, initial.name(), QString());
        return colorAnswer;
    }
    Reply ask(QWidget *, const Question &question) override
    {
        AskedDialog a;
        a.kind = QStringLiteral("ask");
        a.caption = question.title;
        a.text = question.text;
        a.question = question;
        remember(a);
        return replies.isEmpty() ? defaultReply : replies.takeFirst();
    }

private:
    template <typename Describe>
    QStringList questions(Describe describe) const
    {
        QStringList out;
        for (const AskedDialog &a : asked)
            if (a.kind == QLatin1String("ask"))
                out << describe(a);
        return out;
    }
    void record(const QString &kind, const QString &caption, const QString &start, const QString &filter)
    {
        AskedDialog a;
        a.kind = kind;
        a.caption = caption;
        a.start = start;
        a.filter = filter;
        remember(a);
    }
    void remember(const AskedDialog &a)
    {
        asked << a;
        if (whenAsked)
            whenAsked(a);
    }
    QString nextFile(const QString &kind, const QString &caption, const QString &start,
                     const QString &filter)
    {
        record(kind, caption, start, filter);
        return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
    }
};
