#include "signalproxy.h"

#include "appstate.h"
#include "srtentry.h"

SignalProxy::SignalProxy(QObject *parent)
    : QObject(parent)
{
}

SignalProxy *const g_signalProxy = new SignalProxy(nullptr);

void announceSrtListReplaced()
{
    ++g_srtListGeneration;
    markSrtListChanged();
    emit g_signalProxy->signal_srtListReplaced();
    emit g_signalProxy->signal_updateTimeBlock();
}
