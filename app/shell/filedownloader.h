#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

class QNetworkReply;

// Fetches one small file by HTTP GET, started at construction. downloaded()
// comes once when the request has ended, whatever its outcome; only the body
// of a complete HTTP 200 reply is kept.
class FileDownloader : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 10000;
    static constexpr qint64 kMaxBytes = 64 * 1024;

    FileDownloader(QUrl url, QObject *parent = nullptr);

    QByteArray downloadedData() const;

signals:
    void downloaded();

private slots:
    void fileDownloaded(QNetworkReply *pReply);

private:
    void watchSize(QNetworkReply *reply);

    QNetworkAccessManager m_WebCtrl;
    QByteArray m_DownloadedData;
};
