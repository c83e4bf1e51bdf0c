/*
 * Sends one GET from the constructor, bounds it in time and size, and judges the result in a
 * single place. Success, failure and abort all arrive in fileDownloaded, which stores the body
 * before it emits downloaded(), so a listener can read downloadedData() straight away. An empty
 * array there means that no usable content came.
 */
#include "filedownloader.h"

#include <QNetworkReply>
#include <QNetworkRequest>

FileDownloader::FileDownloader(QUrl url, QObject *parent)
    : QObject(parent)
{
    connect(&m_WebCtrl, &QNetworkAccessManager::finished, this, &FileDownloader::fileDownloaded);
    QNetworkRequest request(url);
    request.setTransferTimeout(kTimeoutMs);
    watchSize(m_WebCtrl.get(request));
}

QByteArray FileDownloader::downloadedData() const
{
    return m_DownloadedData;
}

// An oversized reply is cut off; finished() still follows the abort.
void FileDownloader::watchSize(QNetworkReply *reply)
{
    // total is -1 while the size is unknown, so the bytes received need their own check against
    // the limit.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > kMaxBytes || total > kMaxBytes)
            reply->abort();
    });
}

void FileDownloader::fileDownloaded(QNetworkReply *pReply)
{
    const int status = pReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = pReply->readAll();
    // A connection closed early may still read as no error: the length tells.
    const QVariant length = pReply->header(QNetworkRequest::ContentLengthHeader);
    // Without a Content-Length header there is nothing to compare, and the body counts as
    // complete. With 500 bytes announced and 300 read, it is dropped.
    const bool complete = !length.isValid() || length.toLongLong() == body.size();
    if (pReply->error() == QNetworkReply::NoError && status == 200 && complete && body.size() <= kMaxBytes)
        m_DownloadedData = body;
    // The reply is still delivering its finished signal here, so its deletion has to wait for the
    // event loop.
    pReply->deleteLater();
    emit downloaded();
}
