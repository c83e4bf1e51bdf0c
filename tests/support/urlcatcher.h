#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Catches the addresses the program would hand to the desktop, once
// installed with QDesktopServices::setUrlHandler(scheme, &catcher, "open").
class UrlCatcher final : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};
