/*
 * Relays each document replacement as two hub signals, the lines' signal before the blocks' one.
 */
#include "signalproxy.h"

#include "subtitledocument.h"

SignalProxy::SignalProxy(QObject *parent)
    : QObject(parent)
{
    connect(&subtitleDocument(), &SubtitleDocument::replaced, this, [this] {
        emit signal_srtListReplaced();
        emit signal_updateTimeBlock();
    });
}

SignalProxy *const g_signalProxy = new SignalProxy(nullptr);
