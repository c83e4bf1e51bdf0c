#pragma once

#include <QString>

#include <initializer_list>

// A typed field that must not be empty, with the notice when it is.
struct RequiredField
{
    QString text;
    QString emptyNotice;
};

// The notice for what stops typed account input: the first empty field, else
// "两次输入密码不一致！" when password and confirm differ; empty when none.
QString accountInputProblem(std::initializer_list<RequiredField> required, const QString &password,
                            const QString &confirm);
