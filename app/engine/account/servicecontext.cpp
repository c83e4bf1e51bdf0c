/*
 * Joins the application's Qt strings to the C service library: the host goes out as UTF-8, status
 * texts return through fromServiceText.
 */
#include "servicecontext.h"

#include "appstate.h"
#include "localcodec.h"

#include "quvexasvc.h"

ServiceContext *openServiceSession()
{
    const QByteArray host = g_serviceHost.toUtf8();
    return subtitle_start(host.constData(), g_servicePort);
}

QString serviceErrorText(int code)
{
    return fromServiceText(QByteArray(subtitle_strerror(unsigned(code))));
}
