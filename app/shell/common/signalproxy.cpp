#include "signalproxy.h"

SignalProxy::SignalProxy(QObject *parent)
    : QObject(parent)
{
}

SignalProxy *const g_signalProxy = new SignalProxy(nullptr);
